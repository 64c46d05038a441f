// Template fields that name a component of another object: set once the
// whole tree has its components, so a parent may point at its children's.
#include <gtest/gtest.h>

#include "AssetFixtures.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/SceneObjectBuilder.h"
#include "testkit/EngineFixture.h"

namespace {

using assettest::Label;
using nlohmann::json;

// The component that does the pointing. Its field refers to a component and not to an object,
// unlike the target field of Label.
class Pointer : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "Pointer"; }
    engine::Ref<Label> label;
};

void RegisterPointer(engine::ComponentRegistry& registry) {
    // In a template the field's value is an object name; Of says which component to take from that
    // object, so "Child" becomes the Label on Child.
    registry.Add(engine::Describe<Pointer, engine::Behaviour>("Pointer").Field("label", &Pointer::label).Of("Label"));
}

// Root's Pointer names the target and Child may carry the Label. Without childHasLabel the child
// exists but has no components, so the name is found and the component is not.
json Tree(const char* target, bool childHasLabel, bool brokenSibling = false) {
    json child = {{"name", "Child"}};
    if (childHasLabel) child["components"] = json::array({{{"type", "Label"}, {"fields", {{"text", "child"}}}}});
    json root = {{"name", "Root"},
                 {"components", json::array({{{"type", "Pointer"}, {"fields", {{"label", target}}}}})},
                 {"children", json::array({child})}};
    if (brokenSibling)  // a second Pointer whose own fields fail: its deferred setter must not run
        root["components"].push_back({{"type", "Pointer"}, {"fields", {{"label", "Child"}, {"nope", 1}}}});
    return root;
}

class ComponentReferences : public testkit::EngineFixture {
protected:
    ComponentReferences() {
        assettest::RegisterLabel(world.Components());
        RegisterPointer(world.Components());
    }
};

TEST_F(ComponentReferences, ParentPointsAtAChildComponentMadeAfterIt) {
    engine::ObjectTemplate original("pointer.prefab", Tree("Child", true));
    engine::SceneObject* made = engine::Instantiate(original, world);
    ASSERT_NE(made, nullptr);
    Pointer* p = made->GetComponent<Pointer>();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->label);
    // Root's components are made before the child's, so the text "child" shows that the reference
    // was filled in later and leads to the right Label.
    EXPECT_EQ(p->label->text, "child");
    EXPECT_TRUE(engine::SceneObjectBuilder::Validate(Tree("Child", true), world.Components()).empty());
}

TEST_F(ComponentReferences, MissingComponentIsAFaultWithTheComponentsPath) {
    const struct {
        const char* what;
        json tree;
        // Messages are compared whole, and exactly one is allowed. In the second case this means
        // the good Pointer at index 0 adds no fault, and the failed one at index 1 reports only
        // its unknown field.
        const char* fault;
    } cases[] = {
        {"no component on the target", Tree("Child", false), "$.components[0]: Pointer.label: object \"Child\" has no Label"},
        {"failed owner skipped", Tree("Child", true, true), "$.components[1]: Pointer has no field \"nope\""},
    };
    const std::size_t baseline = world.ObjectCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture belongs to the fixture and lasts through the loop; without clearing, a
        // message from an earlier case could satisfy this one.
        log.Clear();
        auto faults = engine::SceneObjectBuilder::Validate(c.tree, world.Components());
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0], c.fault);
        engine::ObjectTemplate original("pointer.prefab", c.tree);
        EXPECT_EQ(engine::Instantiate(original, world), nullptr);
        EXPECT_TRUE(log.Contains(c.fault));
        // A frame runs before counting, so that any removal that waits for a frame has happened.
        // The count must then be back at the baseline, with neither Root nor Child left.
        RunFrames(1);
        EXPECT_EQ(world.ObjectCount(), baseline);
    }
}

}  // namespace
