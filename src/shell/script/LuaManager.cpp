/*
 * Builds, owns and tears down the Lua state. InitStart sets the loader, runs the binders, adds the
 * search paths and then attaches the frame loop; DestroyLua undoes this with the loop going first.
 * The loader and the extra binders outlive a state, so a second InitStart uses them again.
 */
#include "shell/script/LuaManager.h"

#include "shell/script/LuaLoader.h"

#include <stdexcept>

#include "bind/engine/EngineBindings.h"
#include "bind/FolderScriptLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/script/ShellBindings.h"

LuaManager::LuaManager() = default;
LuaManager::~LuaManager() = default;

std::string LuaManager::ScriptFolder() { return sizeof(void*) == 4 ? "Lua" : "Lua64"; }

void LuaManager::AddBinder(std::string name, bindings::BinderRegistry::Binder binder) {
    extraBinders_.emplace_back(std::move(name), std::move(binder));
}

void LuaManager::InitStart() {
    // A repeated call is a restart: the old state and its frame loop go before a new one is made.
    if (lua_) DestroyLua();
    entryFailure_.clear();
    auto state = std::make_unique<bindings::LuaState>();
    // The client's loader: the downloaded copy first, then the package.
    if (!loader_) loader_ = std::make_shared<LuaLoader>();
    // Set before the binders run and before any script can be asked for.
    state->SetLoader(loader_);

    bindings::BinderRegistry registry;
    engine::World* world = &GetWorld();
    registry.Add("engine", [world](lua_State* L) { bindings::BindEngine(L, *world); });
    AddShellBinders(registry);
    // Names and binders are passed without moving them, since the next InitStart needs the list
    // again.
    for (auto& [name, binder] : extraBinders_) registry.Add(name, binder);
    registry.BindAll(state->L());

    const std::string folder = ScriptFolder();
    // On a 64-bit build this adds "Lua64" and then "Lua64/bind".
    state->AddSearchPath(folder);
    state->AddSearchPath(folder + "/" + kBindScriptFolder);

    // Stored only after binding, so a binder that throws leaves the manager without a half-built
    // state. The frame loop below needs it stored, as it is given *lua_.
    lua_ = std::move(state);
    frameLoop_ = GetSceneObject()->AddComponent<bindings::LuaFrameLoop>(*lua_);
}

void LuaManager::DestroyLua() {
    // The loop was given the state, so it is detached before the state is freed. With no loop, as
    // before the first InitStart, this step is skipped.
    if (bindings::LuaFrameLoop* loop = frameLoop_.get()) {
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

bindings::LuaState& LuaManager::State() {
    // DoFile, DoString, Require and operator[] all come through here, so a missing state gives
    // them a std::logic_error instead of a null dereference.
    if (!lua_) throw std::logic_error("LuaManager: there is no Lua state (InitStart was not called)");
    return *lua_;
}

void LuaManager::DoFile(const std::string& fileName) { State().DoFile(fileName); }

void LuaManager::DoString(std::string_view chunk, const std::string& chunkName) { State().DoString(chunk, chunkName); }

bindings::LuaRef LuaManager::Require(const std::string& fileName) { return State().Require(fileName); }

bindings::GlobalSlot LuaManager::operator[](std::string path) { return State()[std::move(path)]; }
