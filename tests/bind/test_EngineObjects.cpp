// Engine objects and frame-stepped script helpers: destroyed objects seen
// from Lua, awaiting host handles from coroutines, frame events, the
// libraries the state opens.
#include <gtest/gtest.h>

#include <fstream>

#include "bind/Class.h"
#include "bind/engine/EngineBindings.h"
#include "bind/FolderScriptLoader.h"
#include "bind/LuaFrameLoop.h"
#include "bind/LuaState.h"
#include "engine/core/Pollable.h"
#include "engine/core/SceneObject.h"
#include "testkit/EngineFixture.h"
#include "testkit/TempDir.h"

namespace {

// Checks how Lua scripts live alongside engine objects and the frame loop. The fixture binds the
// engine to a Lua state and puts a frame-loop component on a host object, so running frames drives
// coroutines and event listeners. Tests cover handles to destroyed objects, waiting on a pollable
// job, frame events with a failing listener, and the bundled Lua libraries. A separate test,
// without the fixture, loads scripts from a temporary folder.
class Job : public engine::Pollable {
public:
    bool IsRunning() const override { return running; }
    bool running = true;
};

class EngineObjectsTest : public testkit::EngineFixture {
protected:
    EngineObjectsTest() {
        bindings::BindEngine(state.L(), world);
        bindings::Class<Job>(state.L(), "Job").Constructor<>();
        host = world.CreateSceneObject("Host");
        host->AddComponent<bindings::LuaFrameLoop>(state);
    }
    bindings::LuaState state;
    engine::SceneObject* host = nullptr;
};

TEST_F(EngineObjectsTest, DestroyedSceneObjectIsNullAndCallsRaise) {
    engine::SceneObject* box = world.CreateSceneObject("Box");
    state["obj"] = box;
    state.DoString("name = obj.name; found = SceneObject.Find('Box') == obj; obj:SetActive(false); active = obj.activeSelf");
    EXPECT_EQ(state["name"].As<std::string>(), "Box");
    EXPECT_FALSE(state["active"].As<bool>());
    EXPECT_TRUE(state["found"].As<bool>());
    state.DoString("before = bind.isnull(obj)");
    EXPECT_FALSE(state["before"].As<bool>());

    // The script sees the object as null at once, before the frame that frees it. Running a frame
    // next shows that the userdata still answers with an error after the C++ object is gone.
    engine::Destroy(box);
    state.DoString("after = bind.isnull(obj); text = tostring(obj)");
    EXPECT_TRUE(state["after"].As<bool>());
    EXPECT_EQ(state["text"].As<std::string>(), "null");
    RunFrames(1);  // freed at the end of the frame; the script still holds its userdata
    state.DoString("ok, err = pcall(function() return obj.name end)");
    EXPECT_FALSE(state["ok"].As<bool>());
    EXPECT_NE(state["err"].As<std::string>().find("attempt to use a destroyed SceneObject"), std::string::npos);
    EXPECT_THROW(state.DoString("obj:SetActive(true)"), bindings::LuaException);
    // Passed back to the host, a destroyed object is refused too.
    EXPECT_THROW(state["obj"].As<engine::SceneObject*>(), bindings::LuaException);
    // A global that was never set is nil and converts to a null pointer without throwing, unlike
    // the destroyed object above.
    EXPECT_TRUE(state["nothing"].As<engine::SceneObject*>() == nullptr);
}

TEST_F(EngineObjectsTest, AwaitResumesOnTheFirstFrameAfterTheHandleIsDone) {
    auto job = std::make_shared<Job>();
    state["job"] = job;
    // bind.start runs the body right away up to the await, so step is 1 before a frame has passed.
    state.DoString(R"(
        step = 0
        bind.start(function()
            step = 1
            local h = bind.await(job)
            resumedAt = Application.frameCount
            sameHandle = rawequal(h, job)
            step = 2
        end)
    )");
    EXPECT_EQ(state["step"].As<int>(), 1);
    RunFrames(3);
    EXPECT_EQ(state["step"].As<int>(), 1);
    job->running = false;
    // Taken before the next frame runs. The job is already done at this point, so the coroutine
    // should resume in the very next frame, doneAt + 1, and not later.
    const auto doneAt = world.Time().frameCount;
    RunFrames(1);
    EXPECT_EQ(state["step"].As<int>(), 2);
    EXPECT_EQ(state["resumedAt"].As<std::int64_t>(), doneAt + 1);
    EXPECT_TRUE(state["sameHandle"].As<bool>());
    // Only handles can be awaited.
    state.DoString("bind.start(function() bind.await(5) end)");
    // The error is raised inside a coroutine: it goes to the log and does not escape from
    // DoString.
    EXPECT_TRUE(log.Contains("is not a handle that can be awaited"));
}

TEST_F(EngineObjectsTest, FrameEventsReachScriptsAndErrorsDoNotStopOthers) {
    // The second frame listener raises each time it runs, yet the counter added before it must
    // keep counting through later frames, and the other events must still fire.
    state.DoString(R"(
        frames, after, physics = 0, 0, 0
        bind.frame:Add(function(dt) frames = frames + 1; lastDt = dt end)
        bind.frame:Add(function() error('listener broke') end)
        bind.afterFrame:Add(function() after = after + 1 end)
        bind.physicsStep:Add(function() physics = physics + 1 end)
    )");
    RunFrames(4);
    EXPECT_EQ(state["frames"].As<int>(), 4);
    EXPECT_EQ(state["after"].As<int>(), 4);
    // Physics steps need not match frames one to one, so the test asks just for at least one.
    EXPECT_GT(state["physics"].As<int>(), 0);
    EXPECT_FLOAT_EQ(state["lastDt"].As<float>(), kStep);
    EXPECT_TRUE(log.Contains("listener broke"));
    // Quitting is a request the application records along with its exit code; the process goes on,
    // so both can be checked here.
    state.DoString("Application.Quit(3)");
    EXPECT_TRUE(world.GetApplication().QuitRequested());
    EXPECT_EQ(world.GetApplication().ExitCode(), 3);
}

TEST_F(EngineObjectsTest, LibrariesPrintAndModules) {
    // lpeg.match returns the position after the match, so "ab" against "abc" gives 3. cjson.safe
    // returns nil on bad input where plain cjson raises. 0xF0 and 0x3C share the bits 0x30.
    state.DoString(R"(
        print("a", 1, nil, true)
        json = cjson.encode({1, 2})
        safeNil = require("cjson.safe").decode("{bad") == nil
        bits = bit.band(0xF0, 0x3C)
        lpegOk = lpeg.match(lpeg.P("ab"), "abc") == 3
        socketOk = type(require("socket.core").gettime) == "function"
        pbOk = require("pb") == pb and type(pb.encode) == "function"
    )");
    EXPECT_TRUE(log.Contains("a\t1\tnil\ttrue"));
    // One print call makes one log entry, with its arguments joined by tabs.
    EXPECT_EQ(log.Count(engine::LogType::Info, "a\t1"), 1);
    EXPECT_EQ(state["json"].As<std::string>(), "[1,2]");
    EXPECT_TRUE(state["safeNil"].As<bool>());
    EXPECT_EQ(state["bits"].As<int>(), 0x30);
    EXPECT_TRUE(state["lpegOk"].As<bool>());
    EXPECT_TRUE(state["socketOk"].As<bool>());
    EXPECT_TRUE(state["pbOk"].As<bool>());
}

TEST(ScriptFiles, DoFileAndRequireReadThroughTheLoader) {
    testkit::TempDir dir("bind-scripts");
    std::filesystem::create_directories(dir.Path() / "Lua64" / "ui");
    // Each stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the loader reads the file.
    std::ofstream(dir.Path() / "Lua64" / "Main.lua") << "mainRan = (mainRan or 0) + 1";
    std::ofstream(dir.Path() / "Lua64" / "ui" / "Panel.lua") << "loads = (loads or 0) + 1; return {kind = 'panel'}";
    std::ofstream(dir.Path() / "Lua64" / "Broken.lua") << "return {";
    bindings::LuaState state;
    state.SetLoader(std::make_shared<bindings::FolderScriptLoader>(dir.Path()));
    EXPECT_TRUE(state.AddSearchPath("Lua64"));
    // The trailing backslash is normalised away, so the path counts as already present and false
    // is returned.
    EXPECT_FALSE(state.AddSearchPath("Lua64\\"));  // the same folder once
    state.DoFile("Main.lua");
    EXPECT_EQ(state["mainRan"].As<int>(), 1);
    // The dot in a module name stands for a folder, so this loads Lua64/ui/Panel.lua. The second
    // Require returns the cached module, which is why loads stays at 1.
    EXPECT_EQ(state.Require("ui.Panel").Type(), LUA_TTABLE);
    state.Require("ui.Panel");
    EXPECT_EQ(state["loads"].As<int>(), 1);
    try {
        state.DoFile("Nope.lua");
        FAIL() << "no exception";
    } catch (const bindings::LuaException& e) {
        // The message names the path that was tried under the search folder, so a script author
        // can see where the file was expected.
        EXPECT_NE(e.Message().find("cannot open Nope.lua: No such file or directory\n\tno file 'Lua64/Nope.lua'"), std::string::npos)
            << e.Message();
    }
    try {
        state.Require("nope");
        FAIL() << "no exception";
    } catch (const bindings::LuaException& e) {
        EXPECT_NE(e.Message().find("no file 'Lua64/nope.lua'"), std::string::npos) << e.Message();
    }
    // The file exists but does not parse; the syntax error arrives as the same exception type as a
    // missing file.
    EXPECT_THROW(state.Require("Broken"), bindings::LuaException);
    EXPECT_THROW(state.DoFile("../outside.lua"), bindings::LuaException);
}

}  // namespace
