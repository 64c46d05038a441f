#pragma once
// The one gateway for calls into Lua: a protected call with a traceback
// handler. Stack before: function, nargs arguments. After: nresults results
// (LUA_MULTRET for all). An error leaves the stack as it was below the
// function and throws LuaException (message and traceback).
#include <lua.hpp>

#include <cstddef>

namespace bindings {

void ProtectedCall(lua_State* L, int nargs, int nresults);
// The same with the handler's registry reference at hand (handles keep it).
void ProtectedCall(lua_State* L, int handlerRef, int nargs, int nresults);

// Loads a chunk; a syntax error throws LuaException. Pushes the function.
void LoadChunk(lua_State* L, const char* data, std::size_t size, const char* chunkName);

}  // namespace bindings
