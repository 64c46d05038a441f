/*
 * Looks up the Lua state through the facade on each call and caches nothing, so callers see it
 * appear or vanish; Require turns Find's null into an exception.
 */
#include "shell/script/ScriptState.h"

#include <stdexcept>
#include <string>

#include "shell/app/Facade.h"
#include "shell/app/ManagerName.h"
#include "shell/script/LuaManager.h"

bindings::LuaState* ScriptState::Find() {
    LuaManager* manager = Facade::GetManager<LuaManager>(ManagerName::Lua);
    return manager ? manager->lua() : nullptr;
}

bindings::LuaState& ScriptState::Require(const char* who) {
    bindings::LuaState* state = Find();
    if (!state) throw std::runtime_error(std::string(who) + ": there is no Lua state (the scripts have not started)");
    return *state;
}
