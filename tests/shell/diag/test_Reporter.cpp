/*
 * Exercises the log viewer on a scene object. It collects log entries from any thread up to a set
 * capacity, and passes a typed Lua line to receivers on its own object. Destroying the object and
 * running a frame ends the collecting.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Log.h"
#include "shell/diag/Reporter.h"
#include "shell/script/ReporterLuaInputMessageReceiver.h"
#include "testkit/EngineFixture.h"

namespace {

class ReporterTest : public testkit::EngineFixture {};

TEST_F(ReporterTest, KeepsTheNewestEntriesFromAnyThread) {
    engine::SceneObject* obj = Reporter::Open(world);
    auto* reporter = obj->GetComponent<Reporter>();
    // Four entries follow, so the oldest, "one", is pushed out. Joining the thread before "four"
    // is logged fixes the order.
    reporter->SetCapacity(3);
    engine::Log::Info("one");
    std::thread([] {
        engine::Log::Warning("two");
        engine::Log::Error("three");
    }).join();
    engine::Log::Info("four");
    auto entries = reporter->Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.front().message, "two");
    EXPECT_EQ(entries.back().message, "four");
    EXPECT_EQ(entries[1].type, engine::LogType::Error);

    world.Destroy(obj);
    RunFrames(1);
    engine::Log::Info("after");  // the listener went with the viewer
}

TEST_F(ReporterTest, LuaInputLineReachesOnlyReceiversOnItsObject) {
    engine::SceneObject* obj = Reporter::Open(world);
    auto* reporter = obj->GetComponent<Reporter>();
    // The result is the number of receivers reached.
    EXPECT_EQ(reporter->SubmitLuaInput("x = 1"), 0);  // no receiver yet
    obj->AddComponent<ReporterLuaInputMessageReceiver>();
    RunFrames(1);
    // The receiver takes the line; without a Lua state it says it cannot run it.
    try {
        reporter->SubmitLuaInput("x = 1");
        // Without this, a line that reached no receiver would pass unnoticed.
        ADD_FAILURE() << "the line did not reach the receiver";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("there is no Lua state"), std::string::npos) << e.what();
    }
}

}  // namespace
