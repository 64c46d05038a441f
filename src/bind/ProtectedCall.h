#pragma once
// The one gateway for calls into Lua: a protected call with a traceback
// handler. Stack before: function, nargs arguments. After: nresults results
// (LUA_MULTRET for all). An error leaves the stack as it was below the
// function and throws LuaException (message and traceback).
//
// The gateway also counts how deeply calls into Lua nest. A host function
// that calls back into Lua (a listener that dispatches its own event) recurses
// on the C stack, where Lua's own recursion limit does not look; past
// kMaxHostCallDepth the call is refused with the LuaException
// "stack overflow (host call depth N)", which scripts see as a Lua error.
#include <lua.hpp>

#include <cstddef>

#include "bind/StateToken.h"

namespace bindings {

// Well beyond what a game nests (a few dozen), and small enough that the
// deepest chain of host calls fits a 1 MiB thread stack even in the
// sanitizer builds (up to about 6.7 KB a level there).
inline constexpr int kMaxHostCallDepth = 100;

void ProtectedCall(lua_State* L, int nargs, int nresults);
// The same with the state's token at hand (handles keep it); a null token
// gives an unguarded call without a traceback handler.
void ProtectedCall(lua_State* L, StateToken* token, int nargs, int nresults);

// Loads a chunk; a syntax error throws LuaException. Pushes the function.
void LoadChunk(lua_State* L, const char* data, std::size_t size, const char* chunkName);

}  // namespace bindings
