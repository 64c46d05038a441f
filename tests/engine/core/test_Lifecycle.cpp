/*
 * Pins down when component hooks run and in what order, from AddComponent through frames to
 * destruction and world shutdown. Recording components append a short string per hook to a shared
 * vector. Each test changes objects through the world, steps it with RunFrames, and compares the
 * vector with the expected sequence. Checks placed before a RunFrames call cover what must happen
 * at once, those after it what may wait for the frame. Other small components throw, destroy
 * themselves or count physics steps to disturb or measure the loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/EngineFixture.h"

using namespace engine;

namespace {

// Hooks can still run when the fixture's world shuts down after the test
// body, so the record is shared rather than a reference to a local.
using Calls = std::shared_ptr<std::vector<std::string>>;

// Writes "tag:hook" for each hook it overrides, so the default tag gives "r:create". A test with
// several objects passes its own tag to tell whose hook ran.
struct Recorder : Behaviour {
    explicit Recorder(Calls log, std::string tag = "r") : log(std::move(log)), tag(std::move(tag)) {}
    Calls log;
    std::string tag;
    void Say(const char* what) { log->push_back(tag + ":" + what); }
    void OnCreate() override { Say("create"); }
    void OnEnable() override { Say("enable"); }
    void OnStart() override { Say("start"); }
    void OnFrame() override { Say("frame"); }
    void OnPhysicsStep() override { Say("physics"); }
    void OnAfterFrame() override { Say("after"); }
    void OnGui() override { Say("gui"); }
    void OnDisable() override { Say("disable"); }
    void OnDestroy() override { Say("destroy"); }
};

using Lifecycle = testkit::EngineFixture;

TEST_F(Lifecycle, FirstFrameRunsHooksInFrameOrder) {
    auto calls = std::make_shared<std::vector<std::string>>();
    auto& log = *calls;
    world.SetFixedDeltaTime(kStep);  // one physics step per frame
    auto* obj = world.CreateSceneObject("A");
    obj->AddComponent<Recorder>(calls);
    // Create and enable run inside AddComponent, before any frame. Start is absent here because it
    // waits for the first frame.
    EXPECT_EQ(log, (std::vector<std::string>{"r:create", "r:enable"}));
    RunFrames(1);
    // Start must come before the first physics step, and physics before the frame hook. The whole
    // vector is compared, so an extra or repeated hook fails too.
    EXPECT_EQ(log, (std::vector<std::string>{"r:create", "r:enable", "r:start", "r:physics", "r:frame", "r:after",
                                             "r:gui"}));
}

TEST_F(Lifecycle, InactiveObjectDefersCreateUntilActivated) {
    auto calls = std::make_shared<std::vector<std::string>>();
    auto& log = *calls;
    auto* obj = world.CreateSceneObject("A");
    obj->SetActive(false);
    // The component exists and can be returned, but its create hook is held back because the
    // object is inactive.
    auto* r = obj->AddComponent<Recorder>(calls);
    RunFrames(2);
    EXPECT_TRUE(log.empty());
    obj->SetActive(true);
    // Activation runs the deferred create and then enable inside SetActive, with no frame in
    // between.
    EXPECT_EQ(log, (std::vector<std::string>{"r:create", "r:enable"}));
    obj->SetActive(false);
    EXPECT_EQ(log.back(), "r:disable");
    // From here both switches are off. Enable needs the object active and the component enabled,
    // so turning on just one of them must add nothing.
    r->SetEnabled(false);
    obj->SetActive(true);  // disabled: nothing runs
    EXPECT_EQ(log.back(), "r:disable");
    r->SetEnabled(true);
    // The object is already active, so enabling the component completes the pair and the hook runs
    // at once.
    EXPECT_EQ(log.back(), "r:enable");
}

TEST_F(Lifecycle, ParentDeactivationReachesChildren) {
    auto calls = std::make_shared<std::vector<std::string>>();
    auto& log = *calls;
    auto* parent = world.CreateSceneObject("P");
    auto* child = world.CreateSceneObject("C", parent->GetTransform());
    child->AddComponent<Recorder>(calls, "c");
    RunFrames(1);
    // Drops the create, enable and first-frame entries so that the later checks see only what
    // deactivation causes.
    log.clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    // The child's own flag is untouched by the parent. Only the combined state through the
    // hierarchy turns false.
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_EQ(log, (std::vector<std::string>{"c:disable"}));
    RunFrames(1);
    // A frame passes and the size stays 1, so an object under an inactive parent gets no frame
    // hooks.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(Lifecycle, DestroyMarksAtOnceAndRemovesAtFrameEnd) {
    auto calls = std::make_shared<std::vector<std::string>>();
    auto& log = *calls;
    auto* obj = world.CreateSceneObject("A");
    auto* r = obj->AddComponent<Recorder>(calls);
    // A Ref compares equal to null as soon as its target is marked destroyed, while the raw
    // pointers keep their old value and must not be used after the removal.
    Ref<SceneObject> objRef(obj);
    Ref<Recorder> compRef(r);
    RunFrames(1);
    log.clear();
    Destroy(obj);
    EXPECT_TRUE(objRef == nullptr);
    EXPECT_TRUE(compRef == nullptr);
    EXPECT_EQ(world.Find("A"), nullptr);
    EXPECT_TRUE(log.empty());  // removal, with its hooks, waits for the end of the frame
    RunFrames(1);
    // There is no "r:frame" in front: a marked object is skipped for the rest of its last frame
    // and gets only its closing hooks.
    EXPECT_EQ(log, (std::vector<std::string>{"r:disable", "r:destroy"}));
    EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST_F(Lifecycle, DestroyingAComponentKeepsTheObject) {
    auto calls = std::make_shared<std::vector<std::string>>();
    auto& log = *calls;
    auto* obj = world.CreateSceneObject("A");
    auto* r = obj->AddComponent<Recorder>(calls);
    Destroy(r);
    // The lookup already misses the component, although its disable and destroy hooks run only in
    // the next frame.
    EXPECT_EQ(obj->GetComponent<Recorder>(), nullptr);
    RunFrames(1);
    // Start never appears, because the component was marked before its first frame began.
    EXPECT_EQ(log, (std::vector<std::string>{"r:create", "r:enable", "r:disable", "r:destroy"}));
    EXPECT_EQ(obj->Components().size(), 1u);  // the Transform
    EXPECT_NE(world.Find("A"), nullptr);
}

// An object that frees itself from inside its own hook must not break the loop.
struct SelfDestroyer : Behaviour {
    int frames = 0;
    // Points at a local of the test, which must outlive the component because OnDestroy writes
    // through it.
    bool* destroyed;
    explicit SelfDestroyer(bool* d) : destroyed(d) {}
    void OnFrame() override {
        ++frames;
        Destroy(GetSceneObject());
        Destroy(GetSceneObject());  // twice is harmless
    }
    void OnDestroy() override { *destroyed = true; }
};

TEST_F(Lifecycle, ObjectDestroyingItselfInItsOwnCallback) {
    bool destroyed = false;
    auto* obj = world.CreateSceneObject("A");
    auto* s = obj->AddComponent<SelfDestroyer>(&destroyed);
    auto calls = std::make_shared<std::vector<std::string>>();
    auto& log = *calls;
    // A second object in the same world shows whether the loop goes on after the first one marks
    // itself during its own hook.
    world.CreateSceneObject("B")->AddComponent<Recorder>(calls, "b");
    Ref<SelfDestroyer> ref(s);
    RunFrames(1);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(ref == nullptr);
    RunFrames(2);
    // One frame with the self-destruction plus two after it make 3, so the neighbour missed none
    // of them.
    EXPECT_EQ(std::count(log.begin(), log.end(), "b:frame"), 3);
}

// Throws from each frame hook, to show that the exception stops neither the loop nor later calls.
struct Thrower : Behaviour {
    void OnFrame() override { throw std::runtime_error("boom"); }
};

TEST_F(Lifecycle, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    auto calls = std::make_shared<std::vector<std::string>>();
    auto& log = *calls;
    world.CreateSceneObject("T")->AddComponent<Thrower>();
    world.CreateSceneObject("B")->AddComponent<Recorder>(calls, "b");
    RunFrames(2);
    // The local reference named log hides the fixture's log capture, hence this->. Two frames give
    // two entries, so the throwing component is still called in the second frame.
    EXPECT_EQ(this->log.Count(LogType::Exception, "boom"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b:frame"), 2);
}

// Reads deltaTime from inside the physics hook, where it must be the fixed step and not the length
// of the frame.
struct PhysicsCounter : Behaviour {
    int steps = 0;
    float seenDelta = 0;
    void OnPhysicsStep() override {
        ++steps;
        seenDelta = GetWorld().Time().deltaTime;
    }
};

TEST_F(Lifecycle, PhysicsRunsAtTheFixedStep) {
    world.SetFixedDeltaTime(0.02f);
    auto* p = world.CreateSceneObject("P")->AddComponent<PhysicsCounter>();
    RunFrames(60);  // one second of 1/60 frames: 50 steps of 0.02
    EXPECT_EQ(p->steps, 50);
    EXPECT_FLOAT_EQ(p->seenDelta, 0.02f);
    EXPECT_NEAR(world.Time().time, 1.0, 1e-4);
    // Scale 0 freezes scaled time, and with it the physics steps, while frames and unscaled time
    // run on: 60 + 10 frames give a count of 70 and 70/60 seconds.
    world.SetTimeScale(0);
    RunFrames(10);
    EXPECT_EQ(p->steps, 50);
    EXPECT_NEAR(world.Time().time, 1.0, 1e-4);
    EXPECT_NEAR(world.Time().unscaledTime, 70.0 / 60.0, 1e-4);
    EXPECT_EQ(world.Time().frameCount, 70);
}

// Turns the bool of each application event into a word, so a wrong value shows up in the log as
// well as a wrong order.
struct QuitListener : Behaviour {
    Calls log;
    explicit QuitListener(Calls l) : log(std::move(l)) {}
    void OnApplicationFocus(bool f) override { log->push_back(f ? "focus" : "blur"); }
    void OnApplicationPause(bool p) override { log->push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { log->push_back("quit"); }
    void OnDestroy() override { log->push_back("destroy"); }
};

TEST_F(Lifecycle, ApplicationEventsThenShutdownDestroysEverything) {
    auto calls = std::make_shared<std::vector<std::string>>();
    auto& log = *calls;
    world.CreateSceneObject("Q")->AddComponent<QuitListener>(calls);
    RunFrames(1);
    world.SendApplicationPause(true);
    world.SendApplicationFocus(false);
    // Shutdown sends quit while the objects still exist, then destroys them within the call. No
    // frame runs before the checks below.
    world.Shutdown();
    EXPECT_EQ(log, (std::vector<std::string>{"pause", "blur", "quit", "destroy"}));
    EXPECT_EQ(world.ObjectCount(), 0u);
}

}  // namespace
