#include "shell/app/ScriptStart.h"

#include "engine/core/Log.h"

engine::Routine<> ScriptStart::Run(std::string entryFile, Global) {
    co_await engine::NextFrame{};
    // The resource manager, the Lua state and the entry file join here as
    // their subsystems land.
    engine::Log::Warning("scripts cannot start yet: " + entryFile + " needs the script host");
}

void ScriptStart::CloseNetwork() {}
