/*
 * Builds objects from JSON templates carrying LuaBehaviour and property components, and checks
 * what the scripts see. For a template, the module is loaded, the class's new() makes a table, the
 * properties are put into it, and Awake and OnShow run before Instantiate returns; OnStart follows
 * in the next frame. A table made by a script enters through Init instead. The scripts leave their
 * traces in Lua globals, which the tests read back. The texture tests add in-memory bundles, so
 * that texture paths resolve during instantiation.
 */
#include "shell/script/LuaBehaviour.h"

#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "../../engine/assets/AssetFixtures.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/ObjectTemplate.h"
#include "shell/script/LuaNumberProperty.h"
#include "shell/script/Util.h"

namespace {

// A script class that notes every call it gets in the global "events".
constexpr const char* kPanel = R"LUA(
events = events or {}
local function note(s) events[#events + 1] = s end
note("loaded")
Panel = {}
Panel.__index = Panel
function Panel.new() note("new"); return setmetatable({}, Panel) end
function Panel:Awake(go)
  note("Awake " .. go.name .. " speed=" .. tostring(self.speed) .. " title=" .. tostring(self.title)
       .. " child=" .. (self.child and self.child.name or "nil") .. " none=" .. tostring(self.none))
end
function Panel:OnShow() note("OnShow") end
function Panel:OnStart() note("OnStart") end
function Panel:OnHide() note("OnHide") end
function Panel:OnDestroy() note("OnDestroy") end
)LUA";

class LuaBehaviourTest : public ScriptFixture {
protected:
    // Only writes the file. "loaded" enters the event list when a LuaBehaviour first asks for
    // "ui/Panel".
    LuaBehaviourTest() { Script("ui/Panel.lua", kPanel); }

    // A template made here belongs to no bundle, so texture paths in it cannot be resolved.
    // Instantiate returns null when a field cannot be filled.
    engine::SceneObject* Make(const nlohmann::json& node) {
        engine::ObjectTemplate t("template", node);
        return engine::Instantiate(t, world);
    }
    // The component's single field "Object" holds the key in the Lua table and its value. A null
    // value is accepted and reads as nil in the script.
    static nlohmann::json Property(const char* type, const char* name, nlohmann::json value) {
        return {{"type", type}, {"fields", {{"Object", {{"name", name}, {"value", value}}}}}};
    }
    static nlohmann::json Behaviour(const char* path, const char* cls) {
        return {{"type", "LuaBehaviour"}, {"fields", {{"LuaFilePath", path}, {"LuaClassName", cls}}}};
    }
    // Joined inside Lua so that one string crosses to C++. The "or {}" gives an empty string when
    // no script has created the list.
    std::string Events() {
        Run("__events = table.concat(events or {}, ',')");
        return Global<std::string>("__events");
    }
};

TEST_F(LuaBehaviourTest, TemplateWithAScriptComesAliveInOrderAndTheLaterPropertyWins) {
    // Properties stand on both sides of the LuaBehaviour on purpose: those after it must also be
    // in the table before Awake. For "speed" the values 1 and then 2 are applied in component
    // order, so the script sees 2.
    auto* panel = Make({{"name", "Panel"},
                        {"components",
                         {Property("LuaNumberProperty", "speed", 1), Behaviour("ui/Panel", "Panel"),
                          Property("LuaNumberProperty", "speed", 2), Property("LuaStringProperty", "title", "Hi"),
                          Property("LuaStringProperty", "none", nullptr),
                          Property("LuaSceneObjectProperty", "child", "Child")}},
                        {"children", {{{"name", "Child"}}}}});
    ASSERT_NE(panel, nullptr) << (log.Entries().empty() ? "" : log.Entries().back().message);
    EXPECT_EQ(Events(), "loaded,new,Awake Panel speed=2 title=Hi child=Child none=nil,OnShow");
    RunFrames(1);
    EXPECT_EQ(Events(), "loaded,new,Awake Panel speed=2 title=Hi child=Child none=nil,OnShow,OnStart");

    // Replacing the table works because note() looks up the global "events" at every call and
    // keeps no reference to the old one.
    Run("events = {}");
    panel->SetActive(false);
    panel->SetActive(true);
    RunFrames(2);
    EXPECT_EQ(Events(), "OnHide,OnShow");  // OnStart ran once only

    // A Ref turns null once its component is destroyed, where a raw pointer would dangle.
    engine::Ref<LuaBehaviour> b = panel->GetComponent<LuaBehaviour>();
    ASSERT_NE(b->LuaObject(), nullptr);
    engine::Destroy(panel);
    RunFrames(1);
    EXPECT_EQ(b, nullptr);
    // The object was still active, so its destruction passes through OnHide before OnDestroy.
    EXPECT_EQ(Events(), "OnHide,OnShow,OnHide,OnDestroy");
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

TEST_F(LuaBehaviourTest, ModuleIsLoadedOnceForManyObjects) {
    for (int i = 0; i < 3; ++i) Make({{"name", "P"}, {"components", {Behaviour("ui/Panel", "Panel")}}});
    // The first and the last occurrence are both at position 0, so "loaded" was noted exactly
    // once, ahead of everything the three objects did.
    EXPECT_EQ(Events().find("loaded"), 0u);
    EXPECT_EQ(Events().rfind("loaded"), 0u);
}

TEST_F(LuaBehaviourTest, MissingFunctionsAreSkippedSilentlyAndAMissingClassBindsNothing) {
    // new() returns an empty table, so each life-cycle step finds no function to call, and none of
    // them may log anything.
    Script("Bare.lua", "Bare = {}; function Bare.new() return {} end");
    auto* bare = Make({{"name", "Bare"}, {"components", {Behaviour("Bare", "Bare")}}});
    RunFrames(1);
    bare->SetActive(false);
    engine::Destroy(bare);
    EXPECT_TRUE(log.Entries().empty());

    Script("NoClass.lua", "x = 1");
    auto* none = Make({{"name", "None"}, {"components", {Behaviour("NoClass", "Ghost")}}});
    ASSERT_NE(none, nullptr);
    // The module itself loads, but it defines no Ghost. That costs one warning; the object is
    // still created and its behaviour has no table.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Lua function Ghost.new not exists"), 1);
    EXPECT_EQ(none->GetComponent<LuaBehaviour>()->LuaObject(), nullptr);

    // Here the class exists but new() returns a number, which is logged as an error and binds
    // nothing either.
    Script("NotTable.lua", "NotTable = {}; function NotTable.new() return 5 end");
    auto* odd = Make({{"name", "Odd"}, {"components", {Behaviour("NotTable", "NotTable")}}});
    EXPECT_EQ(odd->GetComponent<LuaBehaviour>()->LuaObject(), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error, "did not return a table"), 1);
}

TEST_F(LuaBehaviourTest, MissingModuleFailsTheCreationStepAndLeavesTheComponentUnbound) {
    // The failed load is logged as an exception, while Instantiate still returns the object. The
    // frame at the end shows that an unbound component can be updated.
    auto* o = Make({{"name", "Broken"}, {"components", {Behaviour("ui/Missing", "Missing")}}});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Exception, "ui/Missing"), 1);
    EXPECT_EQ(o->GetComponent<LuaBehaviour>()->LuaObject(), nullptr);
    RunFrames(1);
}

TEST_F(LuaBehaviourTest, ScriptBoundTableGetsPropertiesAndAwakeThenOnStartBeforeTheFirstFrame) {
    auto* o = world.CreateSceneObject("Late");
    o->AddComponent<LuaNumberProperty>()->Object = LuaNumberProperty::Injection{"hp", 30};
    // No script path is set, so the component stays unbound until the script below calls Init.
    auto* b = o->AddComponent<LuaBehaviour>();
    // Nothing in this test loads ui/Panel.lua, so Panel is nil and "Panel or {}" yields an empty
    // metatable; the functions called are those defined on t. Init copies hp=30 from the property
    // component and runs Awake at once, leaving OnStart to the next frame.
    Run(R"LUA(
      events = {}
      local t = setmetatable({}, Panel or {})
      function t:Awake(go) events[#events + 1] = "Awake " .. go.name .. " hp=" .. self.hp end
      function t:OnStart() events[#events + 1] = "OnStart" end
      LuaBehaviour.Get(SceneObject.Find("Late")):Init(t)
    )LUA");
    EXPECT_EQ(Events(), "Awake Late hp=30");
    RunFrames(1);
    EXPECT_EQ(Events(), "Awake Late hp=30,OnStart");
    // A direct call passes the bound table as self and the object as the argument, so the same
    // line is noted a second time.
    b->CallLuaFunction("Awake", o);
    EXPECT_EQ(Events(), "Awake Late hp=30,OnStart,Awake Late hp=30");
}

TEST_F(LuaBehaviourTest, ScriptErrorInALifeCycleFunctionDoesNotStopLaterOnes) {
    // OnShow fails during Instantiate, where the error is logged and not passed on; OnStart must
    // still run a frame later and set "started".
    Script("Faulty.lua", R"LUA(
      Faulty = {}
      function Faulty.new() return { OnShow = function() error("show failed") end,
                                     OnStart = function() started = true end } end)LUA");
    Make({{"name", "F"}, {"components", {Behaviour("Faulty", "Faulty")}}});
    EXPECT_EQ(log.Count(engine::LogType::Exception, "show failed"), 1);
    RunFrames(1);
    EXPECT_TRUE(Global<bool>("started"));
}

// A template naming textures by their path below assets/: one packed beside
// it, one in a bundle it depends on.
class LuaTexturePropertyTest : public LuaBehaviourTest {
protected:
    LuaTexturePropertyTest() {
        // Awake reads the sizes straight from the two fields. Had they been filled after Awake,
        // indexing nil would raise an error and "seen" would stay unset.
        Script("ui/Card.lua", R"LUA(
Card = {}
Card.__index = Card
function Card.new() return setmetatable({}, Card) end
function Card:Awake(go)
  seen = string.format("%dx%d %dx%d", self.icon.width, self.icon.height, self.frame.width, self.frame.height)
end
)LUA");
        // The path given on loading ends in "ui/icons.unity3d", the name under which the card
        // bundle lists its dependency. The sizes of the two textures differ, so a mix-up between
        // them would show.
        engine::BundleWriter icons;
        icons.AddAsset("ui/icons/star.png", engine::AssetType::Texture, assettest::Png(32, 16));
        iconBundle = engine::AssetBundle::LoadFromMemory(icons.Serialize(), "/pkg/data/ui/icons.unity3d");
    }
    // Packs the template together with its frame texture and varies only the icon path. The frame
    // is named with a capital but stored in lower case, so the lookup must ignore case. A new call
    // replaces cardBundle. The result is null if the bundle does not load.
    std::shared_ptr<engine::ObjectTemplate> CardTemplate(const char* iconPath) {
        nlohmann::json node = {{"name", "Card"},
                               {"components",
                                {Property("LuaTextureProperty", "icon", iconPath),
                                 Property("LuaTextureProperty", "frame", "res/ui/card/Frame.png"),
                                 Behaviour("ui/Card", "Card")}}};
        engine::BundleWriter w;
        w.AddAsset("res/ui/card/card.prefab", engine::AssetType::ObjectTemplate, node.dump());
        w.AddAsset("res/ui/card/frame.png", engine::AssetType::Texture, assettest::Png(4, 8));
        w.AddDependency("ui/icons.unity3d");
        cardBundle = engine::AssetBundle::LoadFromMemory(w.Serialize(), "/pkg/data/res/ui/card/card.prefab.unity3d");
        return cardBundle ? cardBundle->LoadAsset<engine::ObjectTemplate>("res/ui/card/card.prefab") : nullptr;
    }
    std::shared_ptr<engine::AssetBundle> iconBundle, cardBundle;
};

TEST_F(LuaTexturePropertyTest, TexturesNamedInTheTemplateAreInTheTableBeforeAwake) {
    auto original = CardTemplate("UI/Icons/Star.png");
    ASSERT_NE(original, nullptr);
    auto* card = engine::Instantiate(*original, world);
    ASSERT_NE(card, nullptr) << (log.Entries().empty() ? "" : log.Entries().back().message);
    // 32x16 is the star from the dependency bundle and 4x8 is the frame from the card's own
    // bundle.
    EXPECT_EQ(Global<std::string>("seen"), "32x16 4x8");
    // The objects hold their textures, so clearing memory keeps them.
    Util::ClearMemory();
    EXPECT_EQ(iconBundle->LoadedAssetCount(), 1u);
}

TEST_F(LuaTexturePropertyTest, AMissingTextureNamesTemplateComponentAndPathAndBuildsNothing) {
    // "star.png" ends a path that does exist in the icon bundle, yet it must fail just like the
    // missing moon: the whole path below assets/ has to match. components[0] in the message is the
    // icon property, the first in the template.
    for (const char* path : {"UI/Icons/Moon.png", "star.png" /* a loose name is not a path */}) {
        auto original = CardTemplate(path);
        ASSERT_NE(original, nullptr);
        EXPECT_EQ(engine::Instantiate(*original, world), nullptr);
        EXPECT_EQ(log.Count(engine::LogType::Error,
                            std::string("Instantiate: template res/ui/card/card.prefab: $.components[0]: "
                                        "LuaTextureProperty.Object: value: no texture \"") + path + "\""),
                  1)
            << path;
    }
    // The failure leaves no half-built object in the world, and no script function was reached.
    EXPECT_EQ(world.Find("Card"), nullptr);
    EXPECT_FALSE(log.Contains("Awake"));
}

TEST_F(LuaTexturePropertyTest, ATemplateMadeInCodeFindsNoTextureButNullStillInjectsNil) {
    Script("ui/Bare.lua", "Bare = { new = function() return { Awake = function(self) icon = tostring(self.icon) end } end }");
    // The icon bundle is loaded and does hold this path, but a template without a bundle has
    // nowhere to look it up. The null in the second template needs no lookup, so that object is
    // built and its script sees nil.
    EXPECT_EQ(Make({{"name", "Card"}, {"components", {Property("LuaTextureProperty", "icon", "UI/Icons/Star.png")}}}),
              nullptr);
    ASSERT_NE(Make({{"name", "Bare"},
                    {"components", {Property("LuaTextureProperty", "icon", nullptr), Behaviour("ui/Bare", "Bare")}}}),
              nullptr);
    EXPECT_EQ(Global<std::string>("icon"), "nil");
}

}  // namespace
