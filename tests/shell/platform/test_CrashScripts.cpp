// Crash reports of script errors, and CrashLogger as scripts reach it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "../script/ScriptFixture.h"
#include "ReportReceiver.h"
#include "shell/platform/CrashLogger.h"
#include "shell/platform/PlatformComponents.h"

namespace {

// Calls the script function "Tick" every frame, as a script-bound component would.
class ScriptTick : public engine::Behaviour {
public:
    // This name shows up in the report: the error prefix the first test looks for is
    // "ScriptTick.OnFrame on 'Ticker': ".
    std::string_view TypeName() const override { return "ScriptTick"; }
    void OnFrame() override { AppFacade::GetManager<LuaManager>(ManagerName::Lua)->Call("Tick", true); }
};

// The base fixture is built first, so its world is ready when this constructor registers
// components. CrashLogger keeps static state, which is why it is reset both before and after a
// test.
class CrashScripts : public ScriptFixture {
protected:
    CrashScripts() {
        CrashLogger::Reset();
        // The receiver is a member, so it already exists here and can give its address; reports
        // then go to this test's own receiver.
        CrashLogger::_server = receiver.Url();
        PlatformComponents::Register(world.Components());
    }
    // The stack trace provider is static too; left in place, it would carry over into the next
    // test.
    ~CrashScripts() override {
        CrashLogger::Reset();
        engine::Log::SetStackTraceProvider(nullptr);
    }
    // Runs frames until `count` posts have arrived or ten seconds have passed, then parses
    // whatever came in. The result can be shorter or longer than `count`, so callers check its
    // size before they index it.
    std::vector<nlohmann::json> Reports(std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (receiver.Posts().size() < count && std::chrono::steady_clock::now() < end) {
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // These extra frames give a surplus report a chance to arrive, so the size check also
        // catches duplicates.
        RunFrames(3);
        std::vector<nlohmann::json> out;
        for (const auto& p : receiver.Posts()) out.push_back(nlohmann::json::parse(p.body));
        return out;
    }
    ReportReceiver receiver;
};

TEST_F(CrashScripts, ScriptErrorsFromOnePlaceAreReportedOnceWithTheirTraceback) {
    Run(R"(
        CrashLogger.sUserID = "42"
        CrashLogger.sVersion = "2.1"
        assert(CrashLogger.instance == nil, "no reporter yet")
        local reporter = SceneObject.New("Crash"):AddComponent("CrashLogger")
        assert(CrashLogger.instance ~= nil, "the component is the instance")
        local n = 0
        function Tick()
            n = n + 1
            if n <= 3 then error("tick " .. n) end
        end
    )");
    // Added after the chunk has run, so the global Tick exists by the first frame.
    world.CreateSceneObject("Ticker")->AddComponent<ScriptTick>();
    const auto reports = Reports(1);
    ASSERT_EQ(reports.size(), 1u);
    const std::string error = reports[0]["error"];
    EXPECT_EQ(error.rfind("Exception: ScriptTick.OnFrame on 'Ticker': ", 0), 0u) << error;
    EXPECT_NE(error.find("tick 1\nstack traceback:\n"), std::string::npos) << error;
    EXPECT_NE(error.find("\tchunk:10: in function"), std::string::npos) << error;
    EXPECT_EQ(reports[0]["userid"], "42");
    EXPECT_EQ(reports[0]["version"], "2.1");
    // Tick fails on its first three calls and Reports runs at least four frames, so the count is
    // exactly 3 however long the post takes. The texts differ (tick 1, 2, 3) but come from one
    // line, hence one report.
    EXPECT_EQ(log.Count(engine::LogType::Exception), 3) << "every error is still logged";
}

TEST_F(CrashScripts, ScriptsPostTextsOfTheirOwnAndStepTheQueue) {
    Run(R"(
        SceneObject.New("Crash"):AddComponent("CrashLogger")
        CrashLogger.instance:AddLog("lost item 7")
        CrashLogger.instance:AddLog("lost item 7")
        CrashLogger.instance:Update()  -- starts the first post at once
        CrashLogger.sIsTest = true
        assert(CrashLogger.sIsTest == true)
        CrashLogger.sInitSuccess = true
    )");
    EXPECT_TRUE(CrashLogger::instance->_IsPosting());
    // Two texts went in and Update took one out to post it, so one is left. Equal texts given to
    // AddLog are not merged, unlike repeated script errors.
    EXPECT_EQ(CrashLogger::instance->QueuedReports(), 1u);
    const auto reports = Reports(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["error"], "lost item 7");
    EXPECT_EQ(reports[1]["error"], "lost item 7");
    EXPECT_TRUE(CrashLogger::sIsTest());
    EXPECT_TRUE(CrashLogger::sInitSuccess);
}

TEST_F(CrashScripts, ErrorsScriptsLogAreToldApartByTheScriptsCallSite) {
    Run(R"(
        SceneObject.New("Crash"):AddComponent("CrashLogger")
        local function Fail(what) Util.LogError("failed: " .. what) end
        for i = 1, 3 do Fail("item " .. i) end   -- one place
        Util.LogError("elsewhere")                -- another
    )");
    // Four errors make two reports: the three from the loop share one call site although their
    // texts differ, and the last has its own.
    const auto reports = Reports(2);
    ASSERT_EQ(reports.size(), 2u);
    const std::string first = reports[0]["error"], second = reports[1]["error"];
    EXPECT_EQ(first.rfind("Error: failed: item 1\nstack traceback:\n", 0), 0u) << first;
    EXPECT_NE(first.find("in function 'Fail'"), std::string::npos) << first;
    EXPECT_EQ(second.rfind("Error: elsewhere\nstack traceback:\n", 0), 0u) << second;
    EXPECT_EQ(log.Count(engine::LogType::Error, "failed: item"), 3);
}

}  // namespace
