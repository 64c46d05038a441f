/*
 * Converts colours between C++ and Lua tables for the binding layer. Push builds a new table with
 * all four channels; Check reads one back through Channel and throws on a bad field. Values are
 * not clamped to 0..1.
 */
#pragma once
// Colours reach scripts the way vectors do: a table {r=, g=, b=, a=} with
// channels in 0..1; alpha may be left out (opaque).
#include <lua.hpp>

#include <string>

#include "bind/Stack.h"
#include "engine/ui/Color.h"

namespace bindings {

template <>
struct Convert<engine::Color> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const engine::Color& c) {
        lua_createtable(L, 0, 4);
        SetChannel(L, "r", c.r);
        SetChannel(L, "g", c.g);
        SetChannel(L, "b", c.b);
        SetChannel(L, "a", c.a);
    }
    static engine::Color Check(lua_State* L, int idx) {
        // Channel pushes onto the stack, so a relative index such as -1 would stop pointing at the
        // table.
        idx = AbsIndex(L, idx);
        if (!lua_istable(L, idx)) throw ArgError(L, idx, "colour");
        return {Channel(L, idx, "r", true), Channel(L, idx, "g", true), Channel(L, idx, "b", true),
                Channel(L, idx, "a", false)};
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }

private:
    static void SetChannel(lua_State* L, const char* key, float v) {
        lua_pushnumber(L, v);
        lua_setfield(L, -2, key);
    }
    static float Channel(lua_State* L, int idx, const char* key, bool required) {
        lua_getfield(L, idx, key);
        int t = lua_type(L, -1);
        // The 1.0 fallback is returned only for a missing alpha; other non-numbers throw below,
        // numeric strings included.
        float v = t == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : 1.0f;
        // Popped before the throw, so the stack is balanced on both paths.
        lua_pop(L, 1);
        if (t != LUA_TNUMBER && (required || t != LUA_TNIL)) {
            throw ArgError(idx, std::string("colour with number field '") + key + "' expected");
        }
        return v;
    }
};

}  // namespace bindings
