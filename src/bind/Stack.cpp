/*
 * Converts byte buffers and the engine's vector, colour, quaternion and matrix types to and from
 * Lua. The types with named fields share two helpers: PushVector builds the table and attaches the
 * metatable of its ValueKind, and NumberField reads one field back with its type check. Matrices
 * use numbered elements instead. A Check accepts a plain script table too, since it looks at the
 * fields and not at the metatable.
 */
#include "bind/Stack.h"

#include "bind/ValueTypes.h"

namespace bindings {

ByteBuffer Convert<ByteBuffer>::Check(lua_State* L, int idx) {
    // The test is on the exact type, so a number is not turned into its text here, unlike for
    // std::string.
    if (lua_type(L, idx) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return ByteBuffer(s, n);
    }
    if (const auto* array = ToHostArray<std::uint8_t>(L, idx)) return ByteBuffer(std::span(array->Data()));
    throw ArgError(L, idx, "string or byte array");
}

bool Convert<ByteBuffer>::Is(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TSTRING || ToHostArray<std::uint8_t>(L, idx) != nullptr;
}

namespace {

// A missing optional field reads as `fallback`.
float NumberField(lua_State* L, int idx, const char* key, bool required, const char* what = "vector",
                  float fallback = 0) {
    // lua_getfield honours __index, so a field may also come from the table's metatable.
    lua_getfield(L, idx, key);
    int t = lua_type(L, -1);
    float v = t == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : fallback;
    lua_pop(L, 1);
    // The value is already popped, so the throw leaves the stack balanced. Only nil counts as
    // missing: an optional field holding another type, such as z = "3", is still an error.
    if (t != LUA_TNUMBER && (required || t != LUA_TNIL)) {
        throw ArgError(idx, std::string(what) + " with number field '" + key + "' expected");
    }
    return v;
}

void PushVector(lua_State* L, ValueKind kind, std::initializer_list<std::pair<const char*, float>> fields) {
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (auto& [key, value] : fields) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, key);
    }
    // The metatable goes on after the fields, so the writes above cannot trigger a __newindex of
    // it.
    SetValueMetatable(L, kind);
}

}  // namespace

void Convert<engine::Vector2>::Push(lua_State* L, const engine::Vector2& v) { PushVector(L, ValueKind::Vector2, {{"x", v.x}, {"y", v.y}}); }

engine::Vector2 Convert<engine::Vector2>::Check(lua_State* L, int idx) {
    idx = AbsIndex(L, idx);
    if (!lua_istable(L, idx)) throw ArgError(L, idx, "vector");
    // Braces evaluate from left to right, so a table lacking both fields is reported for x. A z
    // field is ignored.
    return {NumberField(L, idx, "x", true), NumberField(L, idx, "y", true)};
}

void Convert<engine::Vector3>::Push(lua_State* L, const engine::Vector3& v) {
    PushVector(L, ValueKind::Vector3, {{"x", v.x}, {"y", v.y}, {"z", v.z}});
}

engine::Vector3 Convert<engine::Vector3>::Check(lua_State* L, int idx) {
    idx = AbsIndex(L, idx);
    if (!lua_istable(L, idx)) throw ArgError(L, idx, "vector");
    // z may be missing and then reads as 0: {x=1, y=2} becomes (1, 2, 0), so a two-component
    // vector is accepted here.
    return {NumberField(L, idx, "x", true), NumberField(L, idx, "y", true), NumberField(L, idx, "z", false)};
}

void Convert<engine::Color>::Push(lua_State* L, const engine::Color& c) {
    PushVector(L, ValueKind::Color, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
}

engine::Color Convert<engine::Color>::Check(lua_State* L, int idx) {
    idx = AbsIndex(L, idx);
    if (!lua_istable(L, idx)) throw ArgError(L, idx, "colour");
    // Only alpha has a fallback, 1.0; a missing r, g or b is an error.
    return {NumberField(L, idx, "r", true, "colour"), NumberField(L, idx, "g", true, "colour"),
            NumberField(L, idx, "b", true, "colour"), NumberField(L, idx, "a", false, "colour", 1.0f)};
}

void Convert<engine::Quaternion>::Push(lua_State* L, const engine::Quaternion& q) {
    PushVector(L, ValueKind::Quaternion, {{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}});
}

engine::Quaternion Convert<engine::Quaternion>::Check(lua_State* L, int idx) {
    idx = AbsIndex(L, idx);
    if (!lua_istable(L, idx)) throw ArgError(L, idx, "quaternion");
    return {NumberField(L, idx, "x", true, "quaternion"), NumberField(L, idx, "y", true, "quaternion"),
            NumberField(L, idx, "z", true, "quaternion"), NumberField(L, idx, "w", true, "quaternion")};
}

void Convert<engine::Matrix4x4>::Push(lua_State* L, const engine::Matrix4x4& m) {
    lua_createtable(L, 16, 0);
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, m.m[i]);
        // Lua counts from 1, so m.m[0] lands in element 1 and m.m[15] in element 16.
        lua_rawseti(L, -2, i + 1);
    }
    SetValueMetatable(L, ValueKind::Matrix4x4);
}

engine::Matrix4x4 Convert<engine::Matrix4x4>::Check(lua_State* L, int idx) {
    idx = AbsIndex(L, idx);
    if (!lua_istable(L, idx)) throw ArgError(L, idx, "matrix");
    engine::Matrix4x4 m;
    for (int i = 0; i < 16; ++i) {
        lua_rawgeti(L, idx, i + 1);
        // The type is noted before the pop. lua_tonumber would give 0 for a missing element and
        // would accept the string "3", so its result alone cannot show the error.
        bool ok = lua_type(L, -1) == LUA_TNUMBER;
        m.m[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        if (!ok) throw ArgError(idx, "matrix of 16 numbers expected");
    }
    return m;
}

}  // namespace bindings
