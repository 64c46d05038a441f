// Lua handles from the host side: calls into Lua, errors with tracebacks,
// disposed and nil handles, handles that outlive their state.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bind/Class.h"
#include "bind/LuaState.h"
#include "testkit/LogCapture.h"
#include "testkit/SmallStack.h"

namespace {

TEST(Handles, FunctionCallsAndResults) {
    bindings::LuaState state;
    const int top = lua_gettop(state.L());
    state.DoString("function add(a, b) return a + b end; function cat(a, b, c) seen = a .. b .. c end");
    bindings::LuaFunction add = state.GetFunction("add");
    EXPECT_EQ(add.Invoke<int>(2, 40), 42);
    state.GetFunction("cat").Call("x", 1, std::string("y"));
    EXPECT_EQ(state["seen"].As<std::string>(), "x1y");
    EXPECT_EQ(state.Invoke<int>("add", false, 1, 2), 3);
    // The stack is left as it was.
    EXPECT_EQ(lua_gettop(state.L()), top);
}

TEST(Handles, ScriptErrorsCarryMessageAndTraceback) {
    bindings::LuaState state;
    const int top = lua_gettop(state.L());
    state.DoString("function inner() error('boom') end\nfunction outer() inner() end", "@game.lua");
    try {
        state.Call("outer", false);
        FAIL() << "no exception";
    } catch (const bindings::LuaException& e) {
        EXPECT_NE(e.Message().find("game.lua:1: boom"), std::string::npos) << e.Message();
        EXPECT_NE(e.Traceback().find("stack traceback"), std::string::npos);
        EXPECT_NE(e.Traceback().find("inner"), std::string::npos) << e.Traceback();
        EXPECT_NE(e.Traceback().find("game.lua:2"), std::string::npos) << e.Traceback();
    }
    EXPECT_THROW(state.DoString("this is not lua"), bindings::LuaException);
    EXPECT_EQ(lua_gettop(state.L()), top);
    // A host exception thrown inside a bound function arrives as a Lua error, then as LuaException.
    bindings::Class<bindings::LuaState>(state.L(), "Host").Static("Fail", [] { throw std::runtime_error("host failed"); });
    try {
        state.DoString("Host.Fail()");
        FAIL() << "no exception";
    } catch (const bindings::LuaException& e) {
        EXPECT_NE(e.Message().find("host failed"), std::string::npos);
    }
}

TEST(Handles, NullDisposedAndDeadHandlesCompareNullAndSkipCalls) {
    bindings::LuaFunction survivor;
    {
        bindings::LuaState state;
        state.DoString("calls = 0; function f() calls = calls + 1 end; t = {name = 'n', n = 3}");
        bindings::LuaFunction f = state.GetFunction("f");
        bindings::LuaFunction copy = f;
        EXPECT_FALSE(f == nullptr);
        f.Call();
        f.Dispose();
        EXPECT_TRUE(f == nullptr);
        f.Call();  // skipped
        copy.Call();  // the copy still holds its share
        EXPECT_EQ(state["calls"].As<int>(), 2);

        EXPECT_TRUE(state.GetFunction("missing") == nullptr);
        EXPECT_TRUE(bindings::LuaFunction() == nullptr);
        EXPECT_EQ(state.Invoke<int>("missing", false), 0);

        bindings::LuaTable t = state.GetTable("t");
        EXPECT_EQ(t.GetStringField("name"), "n");
        EXPECT_EQ(t.GetStringField("n"), "3");
        EXPECT_EQ(t.GetStringField("none"), "");
        t.Set("name", "m");
        EXPECT_EQ(t.Get<std::string>("name"), "m");
        t.Dispose();
        EXPECT_TRUE(t == nullptr);
        EXPECT_EQ(t.Get<int>("n"), 0);
        survivor = copy;
    }
    // The state is gone: the handle is null and calling it does nothing.
    EXPECT_TRUE(survivor == nullptr);
    survivor.Call(1, 2);
}

TEST(Handles, MissingFunctionIsLoggedOnlyWhenAsked) {
    testkit::LogCapture log;
    bindings::LuaState state;
    state.Call("EVTM.dispatch", false, 1);
    EXPECT_FALSE(log.Contains("Lua function EVTM.dispatch not exists"));
    state.Call("EVTM.dispatch", true, 1);
    EXPECT_TRUE(log.Contains("Lua function EVTM.dispatch not exists"));
    state.DoString("EVTM = {dispatch = function(id, arg) got = id .. arg end}");
    state.Call("EVTM.dispatch", true, "e", "1");
    EXPECT_EQ(state["got"].As<std::string>(), "e1");
}

TEST(Handles, GlobalPathsHonourMetamethodsAndReportTheirErrors) {
    bindings::LuaState state;
    int setting = 1;
    bindings::Class<bindings::LuaState>(state.L(), "Conf")
        .StaticProperty("value", [&setting] { return setting; }, [&setting](int v) { setting = v; })
        .StaticProperty("broken", []() -> int { throw std::runtime_error("getter failed"); });
    state["Conf.value"] = 5;  // through the class table's setter
    EXPECT_EQ(setting, 5);
    EXPECT_EQ(state["Conf.value"].As<int>(), 5);
    state["A.b.c"] = "deep";  // tables made on the way
    EXPECT_EQ(state["A.b.c"].As<std::string>(), "deep");
    EXPECT_TRUE(state["A.x.y"].IsNil());
    const int top = lua_gettop(state.L());
    EXPECT_THROW(state["Conf.broken"].As<int>(), bindings::LuaException);
    EXPECT_THROW(state.GetFunction("Conf.broken.f"), bindings::LuaException);
    EXPECT_EQ(lua_gettop(state.L()), top);
}

// A script error that passes up through host code keeps the one place Lua
// gave it; an error the host makes up is placed at the calling script line.
TEST(Handles, ErrorsThroughHostCodeNameTheirPlaceOnce) {
    bindings::LuaState state;
    bindings::Class<bindings::LuaState>(state.L(), "Host")
        .Static("Run", [&state](const std::string& code) { state.DoString(code, "@inner.lua"); })
        .Static("Open", [&state](const std::string& name) { state.DoFile(name); });
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"Host.Run([[error('boom')]])", "inner.lua:1: boom"},
        {"Host.Run([[Host.Run(\"error('boom')\")]])", "inner.lua:1: boom"},
        {"Host.Run([[x = = 1]])", "inner.lua:1: unexpected symbol near '='"},
        {"Host.Open('missing.lua')", "game.lua:1: cannot open missing.lua: No such file or directory"},
    };
    for (const Case& c : cases) {
        try {
            state.DoString(c.code, "@game.lua");
            ADD_FAILURE() << "no error for " << c.code;
        } catch (const bindings::LuaException& e) {
            EXPECT_EQ(e.Message(), c.message) << c.code;
        }
    }
}

// A bound function that calls back into the script which called it recurses
// on the C stack; the gateway's depth limit ends it as a Lua error, within a
// 1 MiB stack, and leaves the state as usable as before.
TEST(Handles, HostCallRecursionEndsAsALuaErrorWithinASmallStack) {
    testkit::RunOnStack(std::size_t{1} << 20, [] {
        bindings::LuaState state;
        bindings::Class<bindings::LuaState>(state.L(), "Host").Static("Again", [](bindings::LuaFunction f) { f.Call(f); });
        state.DoString("depth = 0; function recurse(self) depth = depth + 1; Host.Again(self) end", "@game.lua");
        const int top = lua_gettop(state.L());
        for (int round = 0; round < 2; ++round) {
            state.DoString("depth = 0");
            try {
                state.GetFunction("recurse").Call(state.GetFunction("recurse"));
                FAIL() << "no exception";
            } catch (const bindings::LuaException& e) {
                // One location, not one per level the error passed through.
                EXPECT_EQ(e.Message(), "game.lua:1: stack overflow (host call depth 100)");
            }
            EXPECT_EQ(state["depth"].As<int>(), bindings::kMaxHostCallDepth);
            EXPECT_EQ(lua_gettop(state.L()), top);
        }
        // Unharmed: ordinary calls and errors work as before.
        state.DoString("function add(a, b) return a + b end");
        EXPECT_EQ(state.Invoke<int>("add", false, 2, 3), 5);
        EXPECT_THROW(state.DoString("error('again')"), bindings::LuaException);
    });
}

}  // namespace
