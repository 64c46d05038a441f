#include "shell/script/LuaManager.h"

#include <stdexcept>

#include "bind/EngineBindings.h"
#include "bind/FolderScriptLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/script/ShellBindings.h"

LuaManager::LuaManager() = default;
LuaManager::~LuaManager() = default;

std::string LuaManager::ScriptFolder() { return sizeof(void*) == 4 ? "Lua" : "Lua64"; }

void LuaManager::AddBinder(std::string name, bind::BinderRegistry::Binder binder) {
    extraBinders_.emplace_back(std::move(name), std::move(binder));
}

void LuaManager::InitStart() {
    if (lua_) DestroyLua();
    auto state = std::make_unique<bind::LuaState>();
    if (!loader_) {
        std::filesystem::path root = engine::Environment::HasCurrent()
                                         ? engine::Environment::Current().GetPaths().PackageDataPath()
                                         : std::filesystem::current_path();
        loader_ = std::make_shared<bind::FolderScriptLoader>(root);
    }
    state->SetLoader(loader_);

    bind::BinderRegistry registry;
    engine::World* world = &GetWorld();
    registry.Add("engine", [world](lua_State* L) { bind::BindEngine(L, *world); });
    AddShellBinders(registry);
    for (auto& [name, binder] : extraBinders_) registry.Add(name, binder);
    registry.BindAll(state->L());

    const std::string folder = ScriptFolder();
    state->AddSearchPath(folder);
    state->AddSearchPath(folder + "/" + kBindScriptFolder);

    lua_ = std::move(state);
    frameLoop_ = GetSceneObject()->AddComponent<bind::LuaFrameLoop>(*lua_);
}

void LuaManager::DestroyLua() {
    if (bind::LuaFrameLoop* loop = frameLoop_.get()) {
        loop->Detach();
        engine::Destroy(loop);
    }
    frameLoop_.reset();
    lua_.reset();
    StopAllRoutines();
}

void LuaManager::LuaGC() {
    if (lua_) lua_->Collect();
}

bind::LuaState& LuaManager::State() {
    if (!lua_) throw std::logic_error("LuaManager: there is no Lua state (InitStart was not called)");
    return *lua_;
}

void LuaManager::DoFile(const std::string& fileName) { State().DoFile(fileName); }

void LuaManager::DoString(std::string_view chunk, const std::string& chunkName) { State().DoString(chunk, chunkName); }

bind::LuaRef LuaManager::Require(const std::string& fileName) { return State().Require(fileName); }

bind::GlobalSlot LuaManager::operator[](std::string path) { return State()[std::move(path)]; }
