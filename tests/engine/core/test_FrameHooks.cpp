// The frame calls only what has work: per-hook lists that drop behaviours
// not implementing a hook, and the cached active-in-hierarchy state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "testkit/EngineFixture.h"

namespace {

// Shared by all behaviours in these tests, so it records the order of calls across objects. The
// fixture empties it, since a global would otherwise carry lines from one test into the next.
std::vector<std::string> calls;

class Idle : public engine::Behaviour {};

class Ticker : public engine::Behaviour {
public:
    // Inside the initialiser, std::move(tag) takes the parameter, which hides the member of the
    // same name.
    explicit Ticker(std::string tag) : tag(std::move(tag)) {}
    void OnFrame() override { calls.push_back(tag); }
    void OnEnable() override { calls.push_back(tag + ".enable"); }
    void OnDisable() override { calls.push_back(tag + ".disable"); }
    std::string tag;
};

// Adds a component while the frame pass is running. The flag limits it to one, however many frames
// follow.
class Spawner : public engine::Behaviour {
public:
    void OnFrame() override {
        calls.push_back("spawner");
        if (!spawned) GetSceneObject()->AddComponent<Ticker>("spawned");
        spawned = true;
    }
    bool spawned = false;
};

class FrameHooks : public testkit::EngineFixture {
protected:
    FrameHooks() { calls.clear(); }
};

TEST_F(FrameHooks, IdleBehavioursLeaveTheHookListsAfterOneCall) {
    for (int i = 0; i < 100; ++i) world.CreateSceneObject("idle")->AddComponent<Idle>();
    world.CreateSceneObject("a")->AddComponent<Ticker>("a");
    world.CreateSceneObject("b")->AddComponent<Ticker>("b");
    RunFrames(1);
    // One frame is enough to drop the 100 idle objects and keep the two tickers. The other two
    // lists are empty, as a Ticker has neither of those hooks.
    EXPECT_EQ(world.HookListLength(engine::World::FrameHook), 2u);
    EXPECT_EQ(world.HookListLength(engine::World::AfterFrameHook), 0u);
    EXPECT_EQ(world.HookListLength(engine::World::GuiHook), 0u);
    // Drops the enable lines and the first frame, leaving only the two frames below to compare.
    calls.clear();
    RunFrames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a", "b"})) << "creation order, every frame";
}

TEST_F(FrameHooks, DisabledStaysListedAndAddedDuringAPassRunsNextFrame) {
    auto* a = world.CreateSceneObject("a")->AddComponent<Ticker>("a");
    world.CreateSceneObject("s")->AddComponent<Spawner>();
    RunFrames(1);
    // The new ticker is enabled at once, inside AddComponent, but its first OnFrame waits for the
    // next frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.enable", "a", "spawner", "spawned.enable"}));
    calls.clear();
    // After being disabled for a frame, "a" is still called before the spawner, so it has kept its
    // place in the list and was not added again at the end.
    a->SetEnabled(false);
    RunFrames(1);
    a->SetEnabled(true);
    RunFrames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.disable", "spawner", "spawned", "a.enable", "a", "spawner",
                                               "spawned"}));
}

TEST_F(FrameHooks, ActiveInHierarchyFollowsSetActiveAndReparenting) {
    auto* root = world.CreateSceneObject("root");
    auto* mid = world.CreateSceneObject("mid", root->GetTransform());
    auto* leaf = world.CreateSceneObject("leaf", mid->GetTransform());
    leaf->AddComponent<Ticker>("leaf");
    auto* other = world.CreateSceneObject("other");
    other->SetActive(false);
    auto* bornInactive = world.CreateSceneObject("born", other->GetTransform());
    EXPECT_FALSE(bornInactive->ActiveInHierarchy());
    // An object's own flag is separate from its parent's: this one is on, yet the object is
    // inactive through its parent.
    EXPECT_TRUE(bornInactive->ActiveSelf());

    root->SetActive(false);
    EXPECT_FALSE(leaf->ActiveInHierarchy());
    root->SetActive(true);
    EXPECT_TRUE(leaf->ActiveInHierarchy());

    // Moving mid takes leaf along, so the change has to reach everything below the moved object.
    mid->GetTransform()->SetParent(other->GetTransform());  // under an inactive parent
    EXPECT_FALSE(mid->ActiveInHierarchy());
    EXPECT_FALSE(leaf->ActiveInHierarchy());
    other->SetActive(true);
    EXPECT_TRUE(leaf->ActiveInHierarchy());
    leaf->SetActive(false);
    mid->GetTransform()->SetParent(root->GetTransform());
    EXPECT_TRUE(mid->ActiveInHierarchy());
    EXPECT_FALSE(leaf->ActiveInHierarchy()) << "its own flag still holds";
    // No frame is run here, so the lines come straight from the state changes: adding, root off,
    // root on, the move under other, other on, and leaf's own flag off. The last move adds
    // nothing, because leaf stays inactive.
    EXPECT_EQ(calls, (std::vector<std::string>{"leaf.enable", "leaf.disable", "leaf.enable", "leaf.disable",
                                               "leaf.enable", "leaf.disable"}));
}

}  // namespace
