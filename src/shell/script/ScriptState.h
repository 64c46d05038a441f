#pragma once
// How script-bound components reach the client's Lua state: through the
// "LuaManager" manager of the facade.
#include "bind/LuaState.h"

class LuaManager;

class ScriptState {
public:
    ScriptState() = delete;
    // The running state, or null when there is no LuaManager or no state.
    static bindings::LuaState* Find();
    // The same; throws std::runtime_error naming `who` when there is none.
    static bindings::LuaState& Require(const char* who);
};
