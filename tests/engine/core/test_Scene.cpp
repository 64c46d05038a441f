/*
 * Covers how objects are found, ordered, reparented and kept or dropped as scenes come and go, and
 * how components are built from JSON fields. Tests make objects through the world, change them
 * through their transforms or scenes, and look them up again. Destruction shows in two steps:
 * lookups and Refs miss an object at once, while the object count is read only after a frame has
 * run.
 */
#include <gtest/gtest.h>

#include "testkit/EngineFixture.h"

using namespace engine;

namespace {

using Scenes = testkit::EngineFixture;

TEST_F(Scenes, FindByNameAndSlashPathSkipsInactive) {
    auto* ui = world.CreateSceneObject("UI");
    auto* panel = world.CreateSceneObject("Panel", ui->GetTransform());
    auto* button = world.CreateSceneObject("Button", panel->GetTransform());
    EXPECT_EQ(world.Find("UI/Panel/Button"), button);
    // A leading slash is accepted, and a bare name also finds an object deep in the tree, as the
    // next check shows.
    EXPECT_EQ(world.Find("/UI/Panel"), panel);
    EXPECT_EQ(world.Find("Button"), button);
    EXPECT_EQ(world.Find("UI/Nope"), nullptr);
    panel->SetActive(false);
    // Button is still active itself. It is hidden because an object above it is not.
    EXPECT_EQ(world.Find("UI/Panel/Button"), nullptr);
    EXPECT_EQ(world.Find("Button"), nullptr);
}

TEST_F(Scenes, SiblingOrderAndReparenting) {
    auto* root = world.CreateSceneObject("R");
    auto* a = world.CreateSceneObject("a", root->GetTransform());
    auto* b = world.CreateSceneObject("b", root->GetTransform());
    auto* c = world.CreateSceneObject("c", root->GetTransform());
    c->GetTransform()->SetAsFirstSibling();
    EXPECT_EQ(root->GetTransform()->GetChild(0), c->GetTransform());
    // With c moved to the front the order is c, a, b, so a has index 1.
    EXPECT_EQ(a->GetTransform()->GetSiblingIndex(), 1);
    // A null parent makes b a root object, which still belongs to a scene.
    b->GetTransform()->SetParent(nullptr);
    EXPECT_EQ(root->GetTransform()->ChildCount(), 2u);
    EXPECT_EQ(b->GetScene(), &world.ActiveScene());
    // No cycles.
    root->GetTransform()->SetParent(a->GetTransform());
    // The transform a is a child of root, so hanging root under it would close a loop. The call is
    // refused and root keeps having no parent.
    EXPECT_EQ(root->GetTransform()->Parent(), nullptr);
}

TEST_F(Scenes, WorldPositionStaysWhenAsked) {
    auto* p = world.CreateSceneObject("P");
    p->GetTransform()->localPosition = {10, 0, 0};
    p->GetTransform()->localScale = {2, 2, 2};
    auto* c = world.CreateSceneObject("C");
    c->GetTransform()->localPosition = {4, 2, 0};
    // With true the world position is kept and the local one is worked out again: x becomes (4 -
    // 10) / 2 = -3 under a parent at 10 with scale 2.
    c->GetTransform()->SetParent(p->GetTransform(), true);
    auto pos = c->GetTransform()->Position();
    EXPECT_NEAR(pos.x, 4, 1e-5);
    EXPECT_NEAR(pos.y, 2, 1e-5);
    EXPECT_NEAR(c->GetTransform()->localPosition.x, -3, 1e-5);
}

TEST_F(Scenes, ReplacingTheSceneKeepsPersistentObjects) {
    auto* keep = world.CreateSceneObject("GameManager");
    world.CreateSceneObject("Child", keep->GetTransform());
    // Marking the root is enough to carry its child over, so the final count is 2.
    world.MarkPersistent(keep);
    auto* gone = world.CreateSceneObject("Old");
    Ref<SceneObject> goneRef(gone);
    world.NewScene("login", World::LoadMode::Replace);
    EXPECT_EQ(world.ActiveScene().Name(), "login");
    EXPECT_TRUE(goneRef == nullptr);
    RunFrames(1);
    EXPECT_EQ(world.Find("GameManager"), keep);
    EXPECT_NE(world.Find("GameManager/Child"), nullptr);
    EXPECT_EQ(world.ObjectCount(), 2u);
}

TEST_F(Scenes, AdditiveSceneUnloads) {
    world.NewScene("extra", World::LoadMode::Additive);
    // The reference and o below both belong to the extra scene, so neither may be used once it is
    // unloaded and a frame has run.
    auto& extra = *world.FindScene("extra");
    world.SetActiveScene(extra);
    auto* o = world.CreateSceneObject("InExtra");
    EXPECT_EQ(o->GetScene(), &extra);
    // The scene being unloaded is also the active one, which must not prevent it.
    EXPECT_TRUE(world.UnloadScene("extra"));
    EXPECT_EQ(world.Find("InExtra"), nullptr);
    RunFrames(1);
    EXPECT_EQ(world.ObjectCount(), 0u);
    EXPECT_FALSE(world.UnloadScene("Start"));  // the last scene stays
}

}  // namespace

namespace {
struct Tagged : engine::Component {
    int value = 0;
    std::string_view TypeName() const override { return "Tagged"; }
};
// Finds no object for any name. The fields set here are plain integers, so no object reference has
// to resolve.
struct NoObjects : engine::FieldContext {
    engine::SceneObject* ResolveObject(std::string_view) const override { return nullptr; }
};
}  // namespace

TEST_F(Scenes, ComponentRegistrySetsFieldsAndLeavesNothingOnError) {
    world.Components().Add(engine::Describe<Tagged, engine::Component>("Tagged").Field("value", &Tagged::value));
    auto* obj = world.CreateSceneObject("Holder");
    NoObjects ctx;
    auto* made = world.Components().Instantiate(*obj, "Tagged", {{"value", 7}}, ctx);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<Tagged*>(made)->value, 7);

    struct Case { const char* type; nlohmann::json fields; const char* message; };
    const Case cases[] = {
        {"Missing", nlohmann::json::object(), "unknown component type \"Missing\""},
        {"Tagged", {{"colour", 1}}, "Tagged has no field \"colour\""},
        {"Tagged", {{"value", "x"}}, "Tagged.value: expected an integer, got \"x\""},
    };
    // Each case must throw, and the text is compared in full, so these messages are part of the
    // contract.
    for (const auto& c : cases) {
        try {
            world.Components().Instantiate(*obj, c.type, c.fields, ctx);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Only the component made first is there. The two Tagged cases fail on a field of a known
    // type, and neither may leave a half-filled component on the object.
    EXPECT_EQ(obj->GetComponents<Tagged>().size(), 1u);
}
