/*
 * Checks coroutines started on a component: when they resume, what they can await, how results and
 * exceptions travel, and what ends them. The coroutines write to locals of the test through
 * references or pointers, so those locals have to outlive the frames that run. StartRoutine runs a
 * body up to its first wait, and RunFrames then resumes it. Several tests finish by checking that
 * the world's routine count is back to zero or that the coroutine frames were freed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testkit/EngineFixture.h"

using namespace engine;

namespace {

using Routines = testkit::EngineFixture;

// Adds no behaviour of its own. Routines are started on a component, and this is the smallest one.
struct Host : Behaviour {};

// A job whose end the test decides: a routine awaiting it stays suspended until running is set to
// false from outside.
struct Flag : Pollable {
    bool running = true;
    bool IsRunning() const override { return running; }
};

// Records the frame number at each resumption, and -1 once the loop is done. The reference
// parameters are kept as references in the coroutine frame, so the vector and the world must live
// until it ends.
Routine<> Counter(std::vector<std::int64_t>& frames, const World& w, int n) {
    for (int i = 0; i < n; ++i) {
        frames.push_back(w.Time().frameCount);
        co_await NextFrame{};
    }
    frames.push_back(-1);
}

TEST_F(Routines, RunsToFirstWaitAtOnceThenOneStepPerFrame) {
    auto* host = world.CreateSceneObject("H")->AddComponent<Host>();
    std::vector<std::int64_t> frames;
    host->StartRoutine(Counter(frames, world, 3));
    // The 0 is there before any frame, because the body runs to its first co_await inside
    // StartRoutine. Frames 1 and 2 then add their numbers, and frame 3 leaves the loop and adds
    // -1.
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0}));
    RunFrames(3);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 1, 2, -1}));
    EXPECT_EQ(world.Routines().Count(), 0u);
}

Routine<> Seconds(double& doneAt, const World& w) {
    co_await WaitSeconds{0.5};
    doneAt = w.Time().time;
}

TEST_F(Routines, WaitSecondsUsesScaledEngineTime) {
    auto* host = world.CreateSceneObject("H")->AddComponent<Host>();
    double doneAt = -1;
    world.SetTimeScale(0.5f);
    host->StartRoutine(Seconds(doneAt, world));
    RunFrames(59);
    // 59 frames of 1/60 s at scale 0.5 come to about 0.492 s.
    EXPECT_EQ(doneAt, -1);  // 59 frames at half speed are not yet half a second
    // Frame 60 lands on 0.5 itself, where rounding may fall either way. Frame 61, at about 0.508
    // s, is clearly past it and still under the 0.52 limit.
    RunFrames(2);
    EXPECT_GE(doneAt, 0.5);
    EXPECT_LT(doneAt, 0.52);
}

Routine<int> Child(int& steps) {
    ++steps;
    co_await NextFrame{};
    ++steps;
    co_return 42;
}

// Awaits a child routine, a condition, a job and the end of the frame in turn. The shared pointer
// is a parameter, so the coroutine frame holds its own share of the job.
Routine<std::string> Parent(int& steps, std::shared_ptr<Flag> job, bool& sawEnd, const World& w) {
    int v = co_await Child(steps);
    co_await WaitUntil{[&steps] { return steps >= 2; }};
    co_await job;  // any Pollable
    co_await EndOfFrame{};
    sawEnd = w.Time().frameCount > 0;
    co_return "got " + std::to_string(v);
}

// Takes the inner routine by value, so it lives in this coroutine's frame while awaited. Its
// string result goes out through the reference, as the outer routine returns nothing.
Routine<> Keep(Routine<std::string> inner, std::string& out) { out = co_await inner; }

TEST_F(Routines, NestedResultsPollablesAndEndOfFrame) {
    auto* host = world.CreateSceneObject("H")->AddComponent<Host>();
    int steps = 0;
    bool sawEnd = false;
    auto job = std::make_shared<Flag>();
    auto r = Parent(steps, job, sawEnd, world);
    std::string result;
    host->StartRoutine(Keep(std::move(r), result));
    // Starting the outermost routine runs straight down through Parent into Child, up to Child's
    // first wait.
    EXPECT_EQ(steps, 1);
    RunFrames(5);
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(result.empty());  // still waiting for the job
    job->running = false;
    RunFrames(1);
    EXPECT_EQ(result, "got 42");
    EXPECT_TRUE(sawEnd);
}

Routine<int> Failing() {
    co_await NextFrame{};
    throw std::runtime_error("child failed");
}

// A child's exception comes out of the co_await in the routine that waits for it, so an ordinary
// try block can catch it even though it is thrown a frame later.
Routine<> CatchesChild(std::string& caught) {
    try {
        co_await Failing();
    } catch (const std::exception& e) {
        caught = e.what();
    }
}

Routine<> Uncaught() {
    co_await NextFrame{};
    throw std::runtime_error("nobody catches");
}

TEST_F(Routines, ExceptionsReachTheCallerOrTheLog) {
    auto* host = world.CreateSceneObject("H")->AddComponent<Host>();
    std::string caught;
    host->StartRoutine(CatchesChild(caught));
    host->StartRoutine(Uncaught());
    RunFrames(2);
    EXPECT_EQ(caught, "child failed");
    // An exception that leaves the outermost routine has no caller to go to, so it is logged, and
    // the failed routine is dropped from the count below.
    EXPECT_EQ(log.Count(LogType::Exception, "nobody catches"), 1);
    EXPECT_EQ(world.Routines().Count(), 0u);
}

// Counts living coroutine frames. As a local of a coroutine it is destroyed with the frame, even
// when the body is suspended and never reaches its end.
struct Tracked {
    int* alive;
    explicit Tracked(int* a) : alive(a) { ++*alive; }
    ~Tracked() { --*alive; }
};

Routine<> Forever(int* alive) {
    Tracked t(alive);
    // The loop has no exit, so t goes away only if the suspended frame itself is destroyed.
    for (;;) co_await NextFrame{};
}

Routine<> Outer(int* alive) {
    Tracked t(alive);
    co_await Forever(alive);
}

TEST_F(Routines, StoppingAndDestroyingEndRoutinesAndFreeTheirFrames) {
    int alive = 0;
    auto* host = world.CreateSceneObject("H")->AddComponent<Host>();
    host->StartRoutine(Outer(&alive));
    auto* other = world.CreateSceneObject("O")->AddComponent<Host>();
    other->StartRoutine(Forever(&alive));
    RunFrames(2);
    // Outer, the Forever nested in it, and the Forever on the other object.
    EXPECT_EQ(alive, 3);
    host->StopAllRoutines();
    RunFrames(1);
    // Stopping Outer must free the nested routine too, which takes 3 down to 1. The other host's
    // routine is not touched.
    EXPECT_EQ(alive, 1);
    Destroy(other->GetSceneObject());
    RunFrames(1);
    EXPECT_EQ(alive, 0);
}

// Asks for its own end while it is running. The body goes on to the next co_await and is not
// resumed from there, so the increment is never reached.
Routine<> StopsItself(Behaviour* self, int& after) {
    co_await NextFrame{};
    self->StopAllRoutines();
    co_await NextFrame{};
    ++after;
}

TEST_F(Routines, ARoutineMayStopItself) {
    auto* host = world.CreateSceneObject("H")->AddComponent<Host>();
    int after = 0;
    host->StartRoutine(StopsItself(host, after));
    RunFrames(4);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(world.Routines().Count(), 0u);
}

TEST_F(Routines, DeactivatingTheObjectEndsItsRoutines) {
    int alive = 0;
    auto* host = world.CreateSceneObject("H")->AddComponent<Host>();
    host->StartRoutine(Forever(&alive));
    // The component is neither destroyed nor told to stop. Deactivating its object is enough to
    // end the routine and free its frame.
    host->GetSceneObject()->SetActive(false);
    RunFrames(1);
    EXPECT_EQ(alive, 0);
}

}  // namespace
