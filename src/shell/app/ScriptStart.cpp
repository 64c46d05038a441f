/*
 * Runs the script start as a routine: the managers are prepared first, then the Lua state, its
 * global and the entry file. The order matters, because the global must be in the new state before
 * the entry file runs. A missing resource manager is tolerated, a missing Lua manager throws.
 */
#include "shell/app/ScriptStart.h"

#include <exception>
#include <string_view>

#include "bind/LuaFunction.h"
#include "engine/io/Environment.h"
#include "shell/app/AppFacade.h"
#include "shell/app/Facade.h"
#include "shell/net/NetworkManager.h"
#include "shell/resources/ResourceManager.h"
#include "shell/script/LuaManager.h"

namespace {
// The package id scripts read as "BundleID"; a product setting.
constexpr const char* kPackageIdSetting = "packageId";
constexpr const char* kDefaultPackageId = "com.velkaro.orb.wardens";
}  // namespace

// The file name is taken by value so that the routine owns it across the frame wait.
engine::Routine<> ScriptStart::Run(std::string entryFile, Global global) {
    co_await engine::NextFrame{};
    if (auto* rm = AppFacade::resourceManager()) rm->Initialize("data");
    LuaManager* lua = AppFacade::luaManager();
    if (!lua) throw NullReferenceError("the scripts cannot start: no \"LuaManager\" is registered");
    lua->InitStart();
    if (global == Global::BundleID) {
        std::string id = kDefaultPackageId;
        if (engine::Environment::HasCurrent())
            id = engine::Environment::Current().GetSettings().GetString(kPackageIdSetting, kDefaultPackageId);
        (*lua)["BundleID"] = id;
    } else {
        (*lua)["IsTest"] = true;
    }
    // Only failures of the entry file and its "Main" are recorded; earlier ones just propagate.
    try {
        lua->DoFile(entryFile);
        bindings::LuaFunction main = lua->lua()->GetFunction("Main");
        if (main == nullptr)
            throw NullReferenceError("the global \"Main\" does not hold a function after " + entryFile);
        main.Call();
    } catch (const std::exception& e) {
        // Recorded for whoever runs the client (the player stops on it), then
        // left to the frame loop, which logs it with its traceback.
        std::string_view what = e.what();
        // Keeps the first line of the message: "bad\ntrace" is recorded as "bad", and a message
        // without a line break is kept whole.
        lua->SetEntryFailure(entryFile + ": " + std::string(what.substr(0, what.find('\n'))));
        throw;
    }
}

void ScriptStart::CloseNetwork() {
    if (auto* nm = AppFacade::networkManager()) nm->CloseAll();
}
