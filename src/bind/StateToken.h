#pragma once
// Shared by a Lua state and every handle on it: handles check `alive` before
// touching the state, so a handle that outlives its state does nothing.
#include <lua.hpp>

namespace bindings {

struct StateToken {
    lua_State* L = nullptr;  // the main state
    bool alive = false;
    int tracebackHandler = LUA_NOREF;  // registry reference of the protected-call handler
    int hostCallDepth = 0;             // calls into Lua through the gateway now running
};

}  // namespace bindings
