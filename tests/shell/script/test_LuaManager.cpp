// LuaManager: the state's life cycle on the "GameManager" object and the
// state operations the shell relies on.
#include <gtest/gtest.h>

#include <fstream>

#include "bind/Class.h"
#include "bind/FolderScriptLoader.h"
#include "bind/LuaFrameLoop.h"
#include "engine/core/SceneObject.h"
#include "shell/script/LuaManager.h"
#include "testkit/EngineFixture.h"

namespace {

// The manager is added with its loader but not started, so a test can check the stateless
// behaviour or register binders before InitStart.
class LuaManagerTest : public testkit::EngineFixture {
protected:
    LuaManagerTest() {
        std::filesystem::create_directories(packageDir.Path() / "Lua64" / "bind");
        // The temporary stream is closed at the end of the statement, so the script is complete on
        // disk before it is read.
        std::ofstream(packageDir.Path() / "Lua64" / "Main.lua") << "function Main() mainCalled = BundleID end";
        std::ofstream(packageDir.Path() / "Lua64" / "bind" / "helper.lua") << "return {answer = 42}";
        go = world.CreateSceneObject("GameManager");
        manager = go->AddComponent<LuaManager>();
        manager->SetLoader(std::make_shared<bindings::FolderScriptLoader>(packageDir.Path()));
    }
    engine::SceneObject* go = nullptr;
    LuaManager* manager = nullptr;
};

TEST_F(LuaManagerTest, StartRunMainAndDestroy) {
    EXPECT_EQ(manager->lua(), nullptr);
    // Even with reporting of missing functions switched on, Call stays silent without a state,
    // while DoString throws.
    manager->Call("Main", true);  // no state: skipped, nothing logged
    EXPECT_FALSE(log.Contains("not exists"));
    EXPECT_THROW(manager->DoString("x = 1"), std::logic_error);

    manager->InitStart();
    ASSERT_NE(manager->lua(), nullptr);
    EXPECT_NE(go->GetComponent<bindings::LuaFrameLoop>(), nullptr);

    (*manager)["BundleID"] = "com.example.game";
    // Running the file only defines Main. The Call after it copies the BundleID set from C++ into
    // mainCalled.
    manager->DoFile("Main.lua");
    manager->Call("Main", true);
    EXPECT_EQ((*manager)["mainCalled"].As<std::string>(), "com.example.game");
    EXPECT_EQ(manager->Require("helper").Type(), LUA_TTABLE);  // the binding layer's sub-folder
    // A function added to bind.frame runs once per frame, so two frames give 2.
    manager->DoString("IsTest = true; frames = 0; bind.frame:Add(function() frames = frames + 1 end)");
    EXPECT_TRUE((*manager)["IsTest"].As<bool>());
    RunFrames(2);
    EXPECT_EQ((*manager)["frames"].As<int>(), 2);
    manager->LuaGC();

    manager->DestroyLua();
    EXPECT_EQ(manager->lua(), nullptr);
    RunFrames(1);
    EXPECT_EQ(go->GetComponent<bindings::LuaFrameLoop>(), nullptr);
    // Without a state the result is the default of the requested type, 0 for an int.
    EXPECT_EQ(manager->Invoke<int>("anything", true), 0);

    // A second start is a fresh state.
    manager->InitStart();
    EXPECT_TRUE((*manager)["BundleID"].IsNil());
    // Restarting must not leave the old frame loop beside the new one, or frame functions could be
    // driven twice.
    EXPECT_EQ(go->GetComponents<bindings::LuaFrameLoop>().size(), 1u);
}

TEST_F(LuaManagerTest, CallsInvokesAndMisses) {
    // Registered before InitStart so that Probe exists in the new state. The test class merely
    // serves as a C++ type to bind the static function to.
    manager->AddBinder("probe", [](lua_State* L) {
        bindings::Class<LuaManagerTest>(L, "Probe").Static("Double", [](int x) { return 2 * x; });
    });
    manager->InitStart();
    manager->DoString(R"(
        Obj = { calls = 0 }
        function Obj.f(a, b) Obj.calls = Obj.calls + 1; Obj.last = (a or 0) + (b or 0) end
        function Obj.g(a) return Probe.Double(a) end
        function Obj.bad() error("script failed") end
    )");
    // Arguments not passed arrive as nil and count as 0, so "last" goes 0, 1, 3 over the three
    // calls.
    manager->Call("Obj.f", true);
    manager->Call("Obj.f", true, 1);
    manager->Call("Obj.f", true, 1, 2);
    EXPECT_EQ((*manager)["Obj.calls"].As<int>(), 3);
    EXPECT_EQ((*manager)["Obj.last"].As<int>(), 3);
    EXPECT_EQ(manager->Invoke<int>("Obj.g", true, 21), 42);
    EXPECT_EQ(manager->Invoke<bindings::LuaTable>("Obj.missing", false), nullptr);

    // Emptied so that the check below concerns just this one call.
    log.Clear();
    manager->Call("Obj.missing", false);
    EXPECT_FALSE(log.Contains("not exists"));
    // The path already breaks at "Nope". It is treated as a missing function, logged under its
    // full path, and does not raise an indexing error.
    EXPECT_FALSE(manager->Invoke<bool>("Nope.deep.path", true));
    EXPECT_TRUE(log.Contains("Lua function Nope.deep.path not exists"));

    // Caught by hand because both the message and the Lua traceback are inspected.
    try {
        manager->Call("Obj.bad", true);
        FAIL() << "no exception";
    } catch (const bindings::LuaException& e) {
        EXPECT_NE(e.Message().find("script failed"), std::string::npos);
        EXPECT_NE(e.Traceback().find("stack traceback"), std::string::npos);
    }
}

}  // namespace
