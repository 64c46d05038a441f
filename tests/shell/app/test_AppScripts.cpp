/*
 * Runs Lua snippets against the application's managers and checks the traffic in both directions.
 * Scripts change state, dispatch events and use the script host, while host events and application
 * callbacks travel back into Lua functions. Most checks are Lua asserts inside the snippets, and a
 * failed one surfaces as an exception from Run. The snippets of one test share a Lua state, so
 * globals set by one are there for the next. One test runs on a deliberately small stack to show
 * that endless recursion between Lua and the host ends as an error.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "bind/LuaState.h"
#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"
#include "shell/app/GameManager.h"
#include "shell/script/LuaManager.h"
#include "testkit/SmallStack.h"

namespace {

// The managers registered as StartUp does, a live Lua state, and a script.
class AppScripts : public AppFixture {
protected:
    // The order is fixed: the managers must be registered before luaManager() can return one, and
    // InitStart comes before the first script. AppFixture has already pointed the facade at the
    // world by then.
    AppScripts() {
        AppFacade::Instance().RegisterManagers();
        lua = AppFacade::luaManager();
        lua->InitStart();
    }
    // The leading "=" tells Lua to use the rest of the chunk name as it stands, so error messages
    // begin with "test".
    void Run(const std::string& code) { lua->DoString(code, "=test"); }
    LuaManager* lua = nullptr;
};

// Only what follows the table reaches onBegin as args: 1 and "x", so Length is 2. Indexing starts
// at 0, as in the host and unlike a Lua table. The log line is therefore "begin 2 1 x".
TEST_F(AppScripts, ChangeStateFromScriptsReachesTheScriptProcedureWithItsArguments) {
    Run(R"(
        log = {}
        ProcLogin = {}
        function ProcLogin.new()
            local p = { __cname = "ProcLogin" }
            function p:onBegin(args)
                log[#log + 1] = "begin " .. args.Length .. " " .. tostring(args[0]) .. " " .. tostring(args[1])
            end
            function p:onEnd() log[#log + 1] = "end" end
            return p    -- no process: skipped without error
        end
        AppFacade.gameManager:ChangeState("ProcLogin", {"a", "b"}, 1, "x")
    )");
    RunFrames(2);
    EXPECT_EQ(AppFacade::gameManager()->CurrentStateName(), "ProcLogin");
    Run(R"(
        assert(AppFacade.gameManager:CurrentStateName() == "ProcLogin")
        assert(log[1] == "begin 2 1 x", log[1])
        assert(AppFacade.Instance ~= nil)
        assert(AppFacade.isShuttingDown == false)
        AppFacade.isShuttingDown = true
    )");
    EXPECT_TRUE(AppFacade::isShuttingDown);
    // The flag is static and outlives the fixture. Left true, it would carry over into later tests
    // in the same program.
    AppFacade::isShuttingDown = false;
}

// Registering a function twice makes it run twice, and unregistering takes away one of the two.
// The relay, EVTM.dispatch, runs once per event after the listeners, even when nobody listens. The
// three dispatches give 3 + 2 + 1 = 6 entries.
TEST_F(AppScripts, ScriptListenersAndTheRelaySeeEveryEventInOrder) {
    Run(R"(
        seen = {}
        EVTM = { dispatch = function(id, p) seen[#seen + 1] = "relay " .. tostring(id) .. " " .. tostring(p) end }
        local function onEvent(p) seen[#seen + 1] = "listener " .. tostring(p) end
        local em = AppFacade.eventManager
        em:RegisterEvent("ping", onEvent)
        em:RegisterEvent("ping", onEvent)
        em:DispatchEvent("ping", 5)
        em:UnregisterEvent("ping", onEvent)
        em:DispatchEvent("ping", "x")
        em:DispatchEvent(3, nil)
        assert(#seen == 6, #seen)
        assert(seen[1] == "listener 5" and seen[2] == "listener 5" and seen[3] == "relay ping 5", seen[3])
        assert(seen[4] == "listener x" and seen[5] == "relay ping x")
        assert(seen[6] == "relay 3 nil", seen[6])
    )");
    // A host event reaches the relay after host listeners, with its payload.
    AppFacade::eventManager()->DispatchEvent(std::string("UNZIP_PROGRESS"), std::any(0.5f));
    // 0.5 is exact as a float and as a Lua number, so its printed form is predictable. 0.1f would
    // show extra digits.
    Run(R"(assert(seen[#seen] == "relay UNZIP_PROGRESS 0.5", seen[#seen]))");
}

// Scripts receive these callbacks through global functions looked up by name. One that is not
// defined is passed over silently, and one defined later is picked up by the next callback.
TEST_F(AppScripts, ApplicationCallbacksReachScriptsAndMissingOnesAreSkipped) {
    RunFrames(1);
    world.SendApplicationPause(true);  // no CSCall_ functions yet: nothing logged
    EXPECT_EQ(log.Count(engine::LogType::Info, "not exists"), 0);
    Run(R"(
        calls = {}
        function CSCall_OnApplicationPause(p) calls[#calls + 1] = "pause " .. tostring(p) end
        function CSCall_OnApplicationFocus(f) calls[#calls + 1] = "focus " .. tostring(f) end
    )");
    world.SendApplicationPause(false);
    world.SendApplicationFocus(true);
    Run(R"(assert(calls[1] == "pause false" and calls[2] == "focus true", table.concat(calls, ",")))");
}

// A listener that dispatches its own event recurses through the event
// manager on the C stack. The call gateway's depth limit ends it as a Lua
// error before a 1 MiB stack runs out, and the state and the event manager
// keep working afterwards.
TEST(AppScriptsOnASmallStack, ListenerRedispatchingItsOwnEventEndsAsALuaError) {
    testkit::RunOnStack(std::size_t{1} << 20, [] {
        // A fixture made by hand, so that its constructor, body and destructor all run on the
        // small stack. TestBody is called directly, which means that SetUp and TearDown are not
        // run.
        struct App : AppScripts {
            void TestBody() override {
                Run(R"(
                    depth = 0
                    em = AppFacade.eventManager
                    function again(p) depth = depth + 1; em:DispatchEvent("again", p) end
                    em:RegisterEvent("again", again)
                )");
                // The second round shows that the error unwound the depth count completely. If
                // levels stayed counted, the second recursion would stop earlier and depth would
                // come out smaller.
                for (int round = 0; round < 2; ++round) {
                    Run("depth = 0");
                    try {
                        Run(R"(em:DispatchEvent("again", 1))");
                        ADD_FAILURE() << "no exception";
                    } catch (const bindings::LuaException& e) {
                        EXPECT_NE(e.Message().find("stack overflow (host call depth 100)"), std::string::npos)
                            << e.Message();
                    }
                    // The script's own call through the gateway is one level.
                    EXPECT_EQ((*lua->lua())["depth"].As<int>(), bindings::kMaxHostCallDepth - 1);
                }
                // The recursive listener has to go first, or the last dispatch would recurse again
                // and never finish normally.
                Run(R"(
                    em:UnregisterEvent("again", again)
                    em:RegisterEvent("again", function(p) got = p end)
                    em:DispatchEvent("again", 7)
                    assert(got == 7)
                )");
            }
        } app;
        app.TestBody();
    });
}

}  // namespace

namespace {

// What scripts reach of the script host itself: the manager of their state
// and the loader that reads their files.
TEST_F(AppScripts, ScriptsReachTheirManagerAndTheLoader) {
    // The inner DoString runs while the outer chunk is still executing and in the same state, so
    // its global is visible on the next line. Adding or removing a search path returns whether the
    // list changed, which is why each second call gives false. Missing files give nil and no
    // error, and FindFileError supplies the text listing the places searched.
    Run(R"(
        local lm = AppFacade.luaManager
        assert(lm ~= nil, "AppFacade.luaManager")
        lm:LuaGC()
        lm:DoString("viaManager = 40 + 2", "=fromscript")
        assert(viaManager == 42, "DoString through the manager")
        local loader = LuaFileUtils.Instance
        assert(loader ~= nil, "LuaFileUtils.Instance")
        assert(tostring(loader):find("^LuaLoader"), tostring(loader))
        assert(loader.beZip == false)
        assert(type(LuaFileUtils.GetOSDir()) == "string")
        assert(loader:AddSearchPath("Extra/?.lua") == true and loader:AddSearchPath("Extra/?.lua") == false)
        assert(loader:RemoveSearchPath("Extra/?.lua") == true and loader:RemoveSearchPath("Extra/?.lua") == false)
        assert(loader:FindFile("no/such/module") == nil)
        assert(loader:ReadFile("no/such/module") == nil)
        assert(loader:FindFileError("nothere"):find("no file", 1, true), "the places searched")
    )");
}

}  // namespace
