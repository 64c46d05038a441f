// One description of a component type serving template files and scripts
// alike: fields read from JSON, the same fields as script properties with
// the same checks, enum tables, and look-ups by the name of a base type.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bind/DescribedClass.h"
#include "bind/LuaException.h"
#include "bind/LuaState.h"
#include "bind/engine/EngineBindings.h"
#include "engine/core/ComponentRegistry.h"
#include "testkit/EngineFixture.h"

namespace {

using nlohmann::json;

// Describes two small component types once and checks that template files and Lua scripts then see
// the same fields. The fixture hands the descriptions to the world's component registry and to the
// Lua state, and creates the object that carries the components. Tests create a component from
// JSON, read and change it from a script, and compare how both routes refuse bad input. The last
// one checks that an abstract base can be named in look-ups but cannot be instantiated.
class Dial : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "Dial"; }
    engine::Color tint = engine::Color::White();
};

// The level is private and starts at 1, so descriptions reach it through the accessor pair, while
// the other fields are bound as plain members. The starting value is what the refusal test expects
// to find unchanged.
class Gauge : public Dial {
public:
    std::string_view TypeName() const override { return "Gauge"; }
    enum class Mode { Linear, Radial };
    int Level() const { return level_; }
    void SetLevel(int level) { level_ = level; }
    Mode mode = Mode::Linear;
    std::string label;
    engine::Vector2 size{};
    engine::Ref<engine::SceneObject> needle;
    int Doubled() const { return level_ * 2; }

private:
    int level_ = 1;
};

// The position of a name is its enum value, so the order must match Mode: "Linear" is 0 and
// "Radial" is 1. A new mode needs its name added at the same position and the array size raised.
constexpr std::array<std::string_view, 2> kModes{"Linear", "Radial"};

// Builds a new list on each call, since the fixture needs one for the registry and one for the Lua
// state. Dial stands before Gauge, which names it as its base.
std::vector<engine::ComponentDescription> Described() {
    std::vector<engine::ComponentDescription> out;
    out.push_back(engine::Describe<Dial, engine::Behaviour>("Dial").Abstract().Field("tint", &Dial::tint));
    // Check and Of refine the field named just before them. The getter has no setter beside it, so
    // scripts can read "doubled" but not assign it, and a file naming it is told there is no such
    // field.
    out.push_back(engine::Describe<Gauge, Dial>("Gauge")
                      .Field("level", &Gauge::Level, &Gauge::SetLevel)
                      .Check([](int v) {
                          // Both ends are allowed: 1 and 10 pass, 0 and 11 throw. The same text
                          // reaches both routes, with "Gauge.level: " put in front of it when the
                          // value comes from a file.
                          if (v < 1 || v > 10) throw std::invalid_argument("level must be 1..10, got " + std::to_string(v));
                      })
                      .Field("mode", &Gauge::mode, engine::EnumNames{"GaugeMode", kModes})
                      .Field("label", &Gauge::label)
                      .Field("size", &Gauge::size)
                      .Field("needle", &Gauge::needle)
                      .Of("SceneObject")
                      .Getter("doubled", &Gauge::Doubled));
    return out;
}

struct Tree : engine::FieldContext {
    explicit Tree(engine::SceneObject* root) : root(root) {}
    engine::SceneObject* ResolveObject(std::string_view path) const override {
        // Just the root can be found by name; other paths give null, which the file route reports
        // as "no object ... in the template".
        return path == root->Name() ? root : nullptr;
    }
    engine::SceneObject* root;
};

class DescribedClass : public testkit::EngineFixture {
protected:
    DescribedClass() {
        world.Components().Add(Described());
        bindings::BindEngine(state.L(), world);
        bindings::BindDescriptions(state.L(), Described());
        holder = world.CreateSceneObject("Holder");
    }
    // Returns the Lua error text, or an empty string when the script ran. A script that was
    // wrongly accepted therefore fails the later search for a message.
    std::string ScriptError(const std::string& code) {
        try {
            state.DoString(code);
        } catch (const bindings::LuaException& e) {
            return e.Message();
        }
        return "";
    }
    // Catches std::invalid_argument alone, so another kind of exception reaches the test and fails
    // it. Success gives an empty string.
    std::string FileError(const json& fields) {
        try {
            world.Components().Instantiate(*holder, "Gauge", fields, Tree(holder));
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "";
    }
    bindings::LuaState state;
    engine::SceneObject* holder = nullptr;
};

TEST_F(DescribedClass, FileFieldsAndScriptPropertiesAreTheSameFields) {
    auto* gauge = static_cast<Gauge*>(world.Components().Instantiate(
        *holder, "Gauge",
        {{"level", 3}, {"mode", "Radial"}, {"label", "fuel"}, {"size", {4, 2}}, {"tint", "#FF000040"}, {"needle", "Holder"}, {"enabled", false}},
        Tree(holder)));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->Level(), 3);
    EXPECT_EQ(gauge->mode, Gauge::Mode::Radial);
    EXPECT_EQ(gauge->needle.get(), holder);
    EXPECT_FALSE(gauge->Enabled());  // a field of the base's base

    // Enum fields read as numbers, so Radial shows as 1, and "doubled" is 2 * 3 = 6. Alpha 40 in
    // hex is 64 of 255, about 0.25, hence "faint". The bool goes through tostring because
    // table.concat accepts just strings and numbers.
    state.DoString(R"(
        local g = SceneObject.Find("Holder"):GetComponent("Dial")  -- by its base's name
        seen = table.concat({g.level, g.mode, g.label, g.size.x, g.tint.a > 0.5 and "opaque" or "faint",
                             g.needle.name, g.doubled, tostring(g.enabled)}, " ")
        g.level = 7
        g.mode = GaugeMode.Linear
        g.label = "oil"
        g.size = { x = 8, y = 1 }
        g.tint = { r = 0, g = 1, b = 0 }
        g.needle = nil
        g.enabled = true
        again = g.doubled
        g.mode = "Radial"
    )");
    EXPECT_EQ(state["seen"].As<std::string>(), "3 1 fuel 4 faint Holder 6 false");
    EXPECT_EQ(gauge->Level(), 7);
    EXPECT_EQ(gauge->mode, Gauge::Mode::Radial);
    EXPECT_EQ(gauge->label, "oil");
    EXPECT_EQ(gauge->size, (engine::Vector2{8, 1}));
    // The script's table had no a field, and the alpha became 1.
    EXPECT_EQ(gauge->tint, (engine::Color{0, 1, 0, 1}));
    EXPECT_FALSE(gauge->needle);
    EXPECT_TRUE(gauge->Enabled());
    // Read after the level was set to 7, so the getter computes from the current value: 14.
    EXPECT_EQ(state["again"].As<int>(), 14);
}

TEST_F(DescribedClass, FilesAndScriptsRefuseAlike) {
    // This component is the script's target and also the baseline for the final count: a refused
    // file must not add a second one.
    holder->AddComponent<Gauge>();
    state.DoString("g = SceneObject.Find('Holder'):GetComponent('Gauge')");
    struct Case {
        json field;
        const char* script;
        const char* fileError;  // after "Gauge.<field>: "
        const char* scriptError;
    };
    // Each row tries a similar bad value by both routes. The needle row differs: the file names an
    // object Tree cannot resolve, while the script assigns the Gauge itself where a SceneObject is
    // expected.
    const Case cases[] = {
        {{{"level", 11}}, "g.level = 11", "Gauge.level: level must be 1..10, got 11", "level must be 1..10, got 11"},
        {{{"mode", "Spiral"}}, "g.mode = 'Spiral'", "Gauge.mode: expected one of Linear, Radial, got \"Spiral\"",
         "GaugeMode member expected, got 'Spiral'"},
        {{{"mode", 2}}, "g.mode = 2", "Gauge.mode: expected one of Linear, Radial, got 2", "bad mode value 2 (0..1 expected)"},
        {{{"doubled", 4}}, "g.doubled = 4", "Gauge has no field \"doubled\"", "'Gauge' has no settable member 'doubled'"},
        {{{"needle", "Elsewhere"}}, "g.needle = g", "Gauge.needle: no object \"Elsewhere\" in the template",
         "expected SceneObject, got Gauge"},
        {{{"size", {1}}}, "g.size = 3", "Gauge.size: expected [x, y], got [1]", "vector expected, got number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(FileError(c.field), c.fileError);
        EXPECT_NE(ScriptError(c.script).find(c.scriptError), std::string::npos) << ScriptError(c.script);
    }
    EXPECT_EQ(holder->GetComponents<Gauge>().size(), 1u) << "a refused file leaves nothing";
    EXPECT_EQ(holder->GetComponent<Gauge>()->Level(), 1);
}

TEST_F(DescribedClass, AbstractBaseIsNamedByLookUpsButNeverMade) {
    try {
        world.Components().Instantiate(*holder, "Dial", json::object(), Tree(holder));
        ADD_FAILURE() << "an abstract base was made";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Dial is a base type; name one of the types made from it");
    }
    // The registry lists the types it can make, so the abstract Dial is missing although it was
    // added.
    EXPECT_EQ(world.Components().Names(), std::vector<std::string>{"Gauge"});
    holder->AddComponent<Gauge>();
    // A look-up by "Behaviour" returns the same component as one by "Gauge", and an absent type
    // gives nil, not an error. pcall keeps the refused AddComponent from ending the chunk, so its
    // message can be read afterwards.
    state.DoString(R"(
        local o = SceneObject.Find("Holder")
        asBehaviour = o:GetComponent("Behaviour") == o:GetComponent("Gauge")
        noText = o:GetComponent("Text") == nil
        ok, err = pcall(function() o:AddComponent("Dial") end)
    )");
    EXPECT_TRUE(state["asBehaviour"].As<bool>());
    EXPECT_TRUE(state["noText"].As<bool>());
    EXPECT_FALSE(state["ok"].As<bool>());
    EXPECT_NE(state["err"].As<std::string>().find("Dial is a base type"), std::string::npos);
}

}  // namespace
