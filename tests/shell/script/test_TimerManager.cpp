/*
 * Drives timers through whole engine frames and checks when they fire, stop and leave the list. A
 * timer calls either a Lua function or a host callback, and both kinds share one list. Removal
 * takes two steps: a timer is first marked, then swept from the list in a later pass, so tests
 * look at the call count and the list size separately. Interval 0 means one firing per frame, and
 * repeat 0 means no limit, which lets most tests count firings simply by counting frames.
 */
#include "shell/script/TimerManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bind/LuaState.h"
#include "testkit/EngineFixture.h"

namespace {

class TimerManagerTest : public testkit::EngineFixture {
protected:
    TimerManagerTest() { timers = world.CreateSceneObject("GameManager")->AddComponent<TimerManager>(); }

    // Reads the script's global counter, so a script must have set count before this is called.
    int LuaCount() { return lua->operator[]("count").As<int>(); }

    TimerManager* timers;
    // Held by pointer so that a test can close the state while timers still refer to its
    // functions. As a member of the derived class it is also destroyed before the fixture's world,
    // so the manager meets that situation at teardown too.
    std::unique_ptr<bindings::LuaState> lua = std::make_unique<bindings::LuaState>();
};

TEST_F(TimerManagerTest, IntervalOneRepeatThreeFiresThreeTimesAboutASecondApartThenGoes) {
    lua->DoString("count = 0; function tick() count = count + 1 end");
    RunFrames(1);
    timers->SetInterval(lua->GetFunction("tick"), 1.0f, 3);
    auto info = timers->objects().front();
    std::vector<std::int64_t> fired;
    // Three firings need about 180 frames; the cap of 400 ends the loop if the timer never fires.
    while (LuaCount() < 3 && world.Time().frameCount < 400) {
        int before = LuaCount();
        RunFrames(1);
        if (LuaCount() > before) fired.push_back(world.Time().frameCount);
    }
    ASSERT_EQ(fired.size(), 3u);
    for (std::size_t i = 0; i < fired.size(); ++i) {
        // The timer was added after frame 1, so the first gap counts from there, the later ones
        // from the previous firing.
        std::int64_t gap = fired[i] - (i == 0 ? 1 : fired[i - 1]);
        // One second is 60 frames. Firing early is an error, while one frame late is accepted.
        EXPECT_GE(gap, 60) << i;
        EXPECT_LE(gap, 61) << i;  // up to a frame of drift per firing
    }
    EXPECT_EQ(info->tick, 3);
    EXPECT_EQ(timers->objects().size(), 1u);  // marked in the third firing's frame
    RunFrames(1);
    EXPECT_TRUE(timers->objects().empty());
    // Two more seconds, enough for two extra firings if the timer had survived.
    RunFrames(120);
    EXPECT_EQ(LuaCount(), 3);
}

TEST_F(TimerManagerTest, RepeatingTimerIsSweptOneFrameAfterItsLastFiring) {
    int calls = 0;
    timers->SetInterval(TimerCallback([&] { ++calls; }), 0.0f, 2);  // interval 0: once per frame
    RunFrames(1);
    RunFrames(1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(timers->objects().size(), 1u);  // marked, still listed
    RunFrames(1);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(timers->objects().empty());
}

TEST_F(TimerManagerTest, CleanIntervalFromInsideTheFiringFunctionStopsLaterFirings) {
    // Declared before it is assigned so that the lambda can capture it by reference and hand the
    // manager the very callback that is firing.
    TimerCallback self;
    int calls = 0;
    self = TimerCallback([&] {
        ++calls;
        timers->CleanInterval(self);
    });
    // Without a limit, five frames would give five calls, so a count of one shows that the
    // cleaning took effect.
    timers->SetInterval(self, 0.0f, 0);

    // The same from a script: the firing function asks the host to clean it.
    lua->DoString("count = 0; function tick() count = count + 1; clean(tick) end");
    lua->operator[]("clean") = std::function<void(bindings::LuaFunction)>(
        [&](bindings::LuaFunction f) { timers->CleanInterval(f); });
    timers->SetInterval(lua->GetFunction("tick"), 0.0f, 0);

    RunFrames(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(LuaCount(), 1);
    // Both timers cleaned themselves in the first frame and were swept in the frames after it.
    EXPECT_TRUE(timers->objects().empty());
}

TEST_F(TimerManagerTest, OneCleanIntervalRemovesEveryTimerOfThatFunctionOnly) {
    lua->DoString("a, b = 0, 0; function fa() a = a + 1 end; function fb() b = b + 1 end");
    // Cleaning matches on the Lua function itself and not on the handle, so one call has to catch
    // both timers.
    timers->SetInterval(lua->GetFunction("fa"), 0.0f, 0);
    timers->SetInterval(lua->GetFunction("fa"), 0.0f, 0);  // a second handle on the same function
    timers->SetInterval(lua->GetFunction("fb"), 0.0f, 0);
    int host = 0;
    TimerCallback h([&] { ++host; });
    timers->SetInterval(h, 0.0f, 0);
    timers->SetInterval(TimerCallback([&] { ++host; }), 0.0f, 0);  // equal code, not the same callback
    RunFrames(1);
    timers->CleanInterval(lua->GetFunction("fa"));
    timers->CleanInterval(h);
    timers->CleanInterval(bindings::LuaFunction{});  // null matches nothing
    timers->CleanInterval(TimerCallback{});
    // The first frame fired all five timers, giving a = 2, b = 1 and host = 2. These three frames
    // fire just the survivors, fb and the unnamed callback, so b reaches 4 and host 2 + 3 = 5.
    RunFrames(3);
    EXPECT_EQ(lua->operator[]("a").As<int>(), 2);
    EXPECT_EQ(lua->operator[]("b").As<int>(), 4);
    EXPECT_EQ(host, 2 + 3);
    EXPECT_EQ(timers->objects().size(), 2u);
}

TEST_F(TimerManagerTest, StoppedTimerStaysStoppedAfterResumeAndResumeCancelsARemoval) {
    int stopped = 0, revived = 0;
    timers->SetInterval(TimerCallback([&] { ++stopped; }), 0.0f, 0);
    timers->SetInterval(TimerCallback([&] { ++revived; }), 0.0f, 0);
    // Copies of the list's pointers, so the same timer objects can be passed back to the manager.
    auto a = timers->objects()[0], b = timers->objects()[1];
    timers->StopTimerEvent(a);
    // Resuming takes back a pending removal but does not lift a stop: the first timer stays listed
    // without firing, the second fires in all three frames.
    timers->ResumeTimerEvent(a);
    timers->RemoveTimerEvent(b);
    timers->ResumeTimerEvent(b);
    RunFrames(3);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(revived, 3);
    EXPECT_EQ(timers->objects().size(), 2u);

    auto stranger = std::make_shared<TimerInfo>();  // not in the list: every call ignores it
    timers->StopTimerEvent(stranger);
    timers->RemoveTimerEvent(stranger);
    EXPECT_FALSE(stranger->stop || stranger->delete_);
    // Adding a listed timer again must not create a second entry, or it would be visited twice per
    // pass.
    timers->AddTimerEvent(a);  // already listed
    EXPECT_EQ(timers->objects().size(), 2u);
}

TEST_F(TimerManagerTest, FailingTimerIsLoggedOnceAndStoppedWhileTheOthersRunOn) {
    int failures = 0, after = 0;
    timers->SetInterval(TimerCallback([&] {
                            ++failures;
                            throw std::runtime_error("timer failed");
                        }),
                        0.0f, 0);
    timers->SetInterval(TimerCallback([&] { ++after; }), 0.0f, 0);
    RunFrames(5);
    // The throw marks the timer for removal, so it is not called again in the other four frames.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(after, 5);  // the timer after it ran in the failing frame too
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
    EXPECT_EQ(log.Count(engine::LogType::Exception, "timer host callback failed and was stopped: timer failed"), 1);
    EXPECT_EQ(timers->objects().size(), 1u);  // swept
}

TEST_F(TimerManagerTest, FailingScriptTimerNamesWhereItsFunctionWasWritten) {
    // The leading @ makes Lua treat the chunk name as a file name, which is what shows up in the
    // messages below.
    lua->DoString("count = 0\nfunction bad()\n  count = count + 1\n  error('boom')\nend\n", "@Lobby.lua");
    timers->SetInterval(lua->GetFunction("bad"), 0.0f, 3);
    RunFrames(10);
    // Three firings were asked for, but the error in the first one ends the timer.
    EXPECT_EQ(LuaCount(), 1);
    const auto entries = log.Entries();
    ASSERT_EQ(log.Count(engine::LogType::Exception), 1);
    for (const auto& e : entries) {
        if (e.type != engine::LogType::Exception) continue;
        // The timer is labelled with the line where its function begins, 2, while the error
        // carries the line that raised it, 4.
        EXPECT_EQ(e.message, "timer Lobby.lua:2 failed and was stopped: Lobby.lua:4: boom");
        EXPECT_NE(e.stackTrace.find("stack traceback:"), std::string::npos) << e.stackTrace;
    }
    EXPECT_TRUE(timers->objects().empty());
}

TEST_F(TimerManagerTest, TimersOutliveTheLuaStateAndTheirDeadFunctionsAreSkipped) {
    lua->DoString("function tick() end");
    timers->SetInterval(lua->GetFunction("tick"), 0.0f, 0);
    int host = 0;
    timers->SetInterval(TimerCallback([&] { ++host; }), 0.0f, 0);
    RunFrames(1);
    lua.reset();
    RunFrames(3);
    // One firing before the state closed and three after it: the dead entry neither throws nor
    // holds up the timer behind it.
    EXPECT_EQ(host, 4);
    ASSERT_EQ(timers->objects().size(), 2u);
    // The dead function compares equal to null, yet its entry stays listed until someone removes
    // it.
    EXPECT_EQ(timers->objects()[0]->TimerUpdate, nullptr);
    timers->RemoveTimerEvent(timers->objects()[0]);
    RunFrames(1);  // sweeping disposes the dead reference without touching the state
    EXPECT_EQ(timers->objects().size(), 1u);
}

TEST_F(TimerManagerTest, TimerAddedWhileFiringIsVisitedInTheSamePass) {
    int inner = 0;
    timers->SetInterval(TimerCallback([&] {
                            // Already due: its last time lies in the past.
                            auto info = std::make_shared<TimerInfo>();
                            info->TimerUpdateCS = TimerCallback([&] { ++inner; });
                            info->lastTime = -1;
                            info->repeat = 1;
                            // The list grows while the manager is walking it, so the pass has to
                            // cope with additions made by a callback and still reach the new last
                            // entry.
                            timers->AddTimerEvent(info);
                        }),
                        0.0f, 1);
    RunFrames(1);
    EXPECT_EQ(inner, 1);
}

}  // namespace
