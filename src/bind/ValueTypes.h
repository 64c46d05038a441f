#pragma once
// The value types scripts compute with: Vector2, Vector3, Vector4,
// Quaternion, Color and Matrix4x4, as plain Lua tables ({x=, y=, z=}) that
// share one metatable per type (arithmetic, interpolation, distance, Euler
// conversion, inverse, point transformation). Host values are pushed as
// such tables; a host function taking one accepts any table with the fields.
#include <lua.hpp>

namespace bindings {

enum class ValueKind { Vector2, Vector3, Vector4, Quaternion, Color, Matrix4x4, Count };

// Defines the type tables as globals and keeps their metatables for Push.
void OpenValueTypes(lua_State* L);
// Sets the shared metatable of `kind` on the table on top of the stack
// (nothing in a state that has no value types).
void SetValueMetatable(lua_State* L, ValueKind kind);
// Pushes the metatable of `kind` (nil in a state that has no value types).
void PushValueMetatable(lua_State* L, ValueKind kind);

}  // namespace bindings
