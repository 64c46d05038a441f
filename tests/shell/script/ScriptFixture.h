#pragma once
// A world with a "GameManager" object carrying a started LuaManager that
// reads scripts from the package folder's script folder, and the script
// host's component types registered.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bind/FolderScriptLoader.h"
#include "engine/core/CoreComponents.h"
#include "shell/app/AppFacade.h"
#include "shell/app/ManagerName.h"
#include "shell/script/LuaManager.h"
#include "shell/script/ScriptComponents.h"
#include "testkit/EngineFixture.h"

class ScriptFixture : public testkit::EngineFixture {
protected:
    ScriptFixture() {
        world.SetFixedDeltaTime(kStep);  // one physics step per frame
        Facade::SetWorld(&world);
        world.CreateSceneObject("GameManager");
        AppFacade::Instance().AddManager<LuaManager>(ManagerName::Lua);
        lua = AppFacade::GetManager<LuaManager>(ManagerName::Lua);
        lua->SetLoader(std::make_shared<bindings::FolderScriptLoader>(packageDir.Path()));
        lua->InitStart();
        ScriptComponents::Register(world.Components());
        engine::CoreComponents::Register(world.Components());
    }
    ~ScriptFixture() override { Facade::SetWorld(nullptr); }

    // A script file under the script folder ("ui/Panel.lua").
    void Script(const std::string& rel, const std::string& text) {
        packageDir.Write(LuaManager::ScriptFolder() + "/" + rel, text);
    }
    void Run(const std::string& code) { lua->DoString(code); }
    template <class T>
    T Global(const std::string& path) {
        return (*lua)[path].As<T>();
    }

    LuaManager* lua = nullptr;
};
