#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "shell/resources/ResourceManager.h"
#include "shell/script/LuaLoader.h"
#include "shell/script/LuaManager.h"

namespace {

using engine::AssetType;

class ResourceBindingsTest : public restest::BundleFixture {
protected:
    ResourceBindingsTest() {
        engine::SceneObject* host = world.CreateSceneObject("GameManager");
        resources = host->AddComponent<ResourceManager>();
        lua = host->AddComponent<LuaManager>();
        lua->SetLoader(std::make_shared<LuaLoader>());
    }
    ResourceManager* resources = nullptr;
    LuaManager* lua = nullptr;
};

TEST_F(ResourceBindingsTest, ScriptsLoadThroughTheRealLoaderAndAwaitHandles) {
    std::string folder = sizeof(void*) == 4 ? "lua" : "lua64";
    Package(folder + "/main.lua", "function Main() return LoadManager.LoadText('Notes.txt') end");
    Package(folder + "/game/util.lua", "return { twice = function(x) return 2 * x end }");
    Downloaded(folder + "/game/util.lua", "return { twice = function(x) return 20 * x end }");
    Package("notes.txt", "\xEF\xBB\xBFpackaged notes");
    Bundle("ui/panel.unity3d", {{"panel.txt", AssetType::Text, "p"}});
    lua->InitStart();
    lua->DoFile("Main.lua");
    EXPECT_EQ(lua->Invoke<std::string>("Main", true), "packaged notes");

    lua->DoString(R"(
        util = require("game/util")
        source = LoadSource.Auto
        real = ResourceManager.GetRealPath("UI/Panel")
        bind.start(function()
            local h = BundleManager.LoadAsync("ui/panel.unity3d", LoadSource.Auto)
            bind.await(h)
            done, id, count = h.isDone, h.taskID, BundleManager.cacheCount
        end)
    )");
    EXPECT_EQ(lua->Invoke<int>("util.twice", true, 2), 40);  // the downloaded copy wins
    EXPECT_EQ((*lua)["source"].As<int>(), 0);
    EXPECT_EQ((*lua)["real"].As<std::string>(), "ui/panel.unity3d");
    ASSERT_TRUE(RunUntil([&] { return (*lua)["done"].As<bool>(); }));
    EXPECT_GE((*lua)["id"].As<int>(), 1);
    EXPECT_EQ((*lua)["count"].As<int>(), 1);

    try {
        lua->DoFile("Missing.lua");
        ADD_FAILURE() << "no error for a missing file";
    } catch (const std::exception& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("cannot open Missing.lua: No such file or directory"), std::string::npos) << message;
        EXPECT_NE(message.find("\n\tno file '" + std::string(sizeof(void*) == 4 ? "Lua" : "Lua64") + "/Missing.lua'"),
                  std::string::npos)
            << message;
    }
}

}  // namespace
