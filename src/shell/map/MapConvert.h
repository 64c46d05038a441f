/*
 * Supplies the Convert specialisations through which the binder moves map values over the Lua
 * stack: Push leaves one value there, Check returns the C++ value or throws, and Is only tests.
 * Code that binds these types must include this header before the binding is instantiated, so that
 * the compiler sees the specialisations in time.
 */
#pragma once
// How map model values cross to scripts: grid vectors as {x, y[, z]} tables
// of integers, asset references as the asset (nil once it is gone), and lists
// that may be nothing as nil or a host array shared with the model.
#include <lua.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bind/HostArrayOf.h"
#include "bind/Stack.h"
#include "shell/map/AssetRef.h"
#include "shell/map/GridVector.h"

namespace bindings {

namespace mapconvert {

// Reads one integer field and leaves the stack level. A missing optional field gives 0, but one
// that is present with a wrong type still throws. The Lua type is tested exactly, so the string
// "3" is refused.
inline std::int32_t IntField(lua_State* L, int idx, const char* key, bool required) {
    lua_getfield(L, idx, key);
    const bool present = !lua_isnil(L, -1);
    const bool number = lua_type(L, -1) == LUA_TNUMBER;
    const double v = number ? lua_tonumber(L, -1) : 0;
    lua_pop(L, 1);
    if (!present && !required) return 0;
    // 3.0 passes; 3.5 fails the floor test and 2147483648 the range. NaN fails as it is unequal to
    // itself, infinity by range. This must come before the cast, which is undefined for a double
    // out of range.
    if (!number || v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)
        throw ArgError(idx, std::string("field '") + key + "' must be a 32-bit integer");
    return static_cast<std::int32_t>(v);
}

inline void PushInts(lua_State* L, std::initializer_list<std::pair<const char*, std::int32_t>> fields) {
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (auto& [key, value] : fields) {
        lua_pushinteger(L, value);
        lua_setfield(L, -2, key);
    }
}

}  // namespace mapconvert

template <>
struct Convert<TileMapEditor::Vector2Int> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const TileMapEditor::Vector2Int& v) { mapconvert::PushInts(L, {{"x", v.x}, {"y", v.y}}); }
    static TileMapEditor::Vector2Int Check(lua_State* L, int idx) {
        // Made absolute because IntField puts the index into its error without a Lua state to
        // resolve a negative one.
        idx = AbsIndex(L, idx);
        if (!lua_istable(L, idx)) throw ArgError(L, idx, "vector");
        return {mapconvert::IntField(L, idx, "x", true), mapconvert::IntField(L, idx, "y", true)};
    }
    // Asks only for a table: {} passes here and then fails in Check for want of x. Vector3Int
    // tests the same way, so Is cannot tell the two apart.
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx); }
};

template <>
struct Convert<TileMapEditor::Vector3Int> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const TileMapEditor::Vector3Int& v) {
        mapconvert::PushInts(L, {{"x", v.x}, {"y", v.y}, {"z", v.z}});
    }
    // z may be left out (0), so a {x, y} cell position serves.
    static TileMapEditor::Vector3Int Check(lua_State* L, int idx) {
        idx = AbsIndex(L, idx);
        if (!lua_istable(L, idx)) throw ArgError(L, idx, "vector");
        return {mapconvert::IntField(L, idx, "x", true), mapconvert::IntField(L, idx, "y", true),
                mapconvert::IntField(L, idx, "z", false)};
    }
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx); }
};

template <class T>
struct Convert<TileMapEditor::AssetRef<T>> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const TileMapEditor::AssetRef<T>& r) {
        // Holds the asset by a shared pointer from test to push, so it cannot go away in between.
        if (auto p = r.shared()) Convert<std::shared_ptr<T>>::Push(L, p);
        else lua_pushnil(L);
    }
    static TileMapEditor::AssetRef<T> Check(lua_State* L, int idx) {
        // nil or a left-out argument gives an empty reference.
        if (lua_isnoneornil(L, idx)) return {};
        return TileMapEditor::AssetRef<T>(Convert<std::shared_ptr<T>>::Check(L, idx));
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Convert<std::shared_ptr<T>>::Is(L, idx); }
};

template <class E>
struct Convert<TileMapEditor::OptionalList<E>> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const TileMapEditor::OptionalList<E>& list) {
        // A list of length 0 is still a list and goes out as an array; only nothing becomes nil.
        if (list) Convert<std::vector<E>>::Push(L, list.shared());
        else lua_pushnil(L);
    }
    // A sequence or host array becomes a new list; nil is nothing.
    static TileMapEditor::OptionalList<E> Check(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        // The new vector cuts the tie to its source: after a.objList = b.objList the two maps hold
        // separate lists.
        return TileMapEditor::OptionalList<E>(std::make_shared<std::vector<E>>(Convert<std::vector<E>>::Check(L, idx)));
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Convert<std::vector<E>>::Is(L, idx); }
};

}  // namespace bindings
