/*
 * Reads and writes Lua table fields for the host so that metamethod errors surface as exceptions.
 * Each field access pushes a small C function, the table, the key and, for a write, the value,
 * then runs them through ProtectedCall. Readers convert and pop the one value PushField leaves;
 * writers hand SetField a value it always consumes. Length is the exception, as it needs no
 * protected call.
 */
#include "bind/LuaTable.h"

#include "bind/ProtectedCall.h"
#include "bind/StackGuard.h"

namespace bindings {

namespace {

// Reads t[k] through metamethods inside a protected call, so an __index
// error reaches the host as LuaException. Stack: t, k -> value.
int GetInProtected(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}
// Stack: t, k, v.
int SetInProtected(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}

}  // namespace

std::string LuaTable::GetStringField(std::string_view key) const {
    lua_State* L = State();
    if (L == nullptr) return {};
    StackGuard guard(L);
    PushField(L, key);
    std::size_t n = 0;
    const char* s = lua_isstring(L, -1) ? lua_tolstring(L, -1, &n) : nullptr;
    // s points into the Lua string, so the bytes are copied out before the pop lets go of it.
    std::string out = s ? std::string(s, n) : std::string();
    lua_pop(L, 1);
    return out;
}

int LuaTable::Length() const {
    lua_State* L = State();
    if (L == nullptr) return 0;
    Push(L);
    // lua_objlen runs no metamethod, so this cannot raise a script error.
    int n = static_cast<int>(lua_objlen(L, -1));
    lua_pop(L, 1);
    return n;
}

void LuaTable::PushField(lua_State* L, std::string_view key) const {
    if (IsNull()) {
        // A null handle still pushes one value, so callers can pop one either way.
        lua_pushnil(L);
        return;
    }
    lua_pushcfunction(L, GetInProtected);
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    ProtectedCall(L, Token(), 2, 1);
}

void LuaTable::PushField(lua_State* L, int index) const {
    if (IsNull()) {
        lua_pushnil(L);
        return;
    }
    lua_pushcfunction(L, GetInProtected);
    Push(L);
    lua_pushinteger(L, index);
    ProtectedCall(L, Token(), 2, 1);
}

void LuaTable::SetField(lua_State* L, std::string_view key) const {
    if (IsNull()) {
        // The value is popped even when there is no table to store it in, because callers count on
        // it being consumed.
        lua_pop(L, 1);
        return;
    }
    // value -> fn, t, k, value
    lua_pushcfunction(L, SetInProtected);
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    // With value, fn, t, k on the stack the value sits at -4. Once its copy is on top the original
    // is at -5, and removing it leaves the function directly below its three arguments.
    lua_pushvalue(L, -4);
    lua_remove(L, -5);
    ProtectedCall(L, Token(), 3, 0);
}

void LuaTable::SetField(lua_State* L, int index) const {
    if (IsNull()) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcfunction(L, SetInProtected);
    Push(L);
    lua_pushinteger(L, index);
    lua_pushvalue(L, -4);
    lua_remove(L, -5);
    ProtectedCall(L, Token(), 3, 0);
}

}  // namespace bindings
