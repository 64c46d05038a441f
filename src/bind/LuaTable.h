#pragma once
// A handle on a Lua table: string-keyed (and integer-keyed) get and set.
// Reads honour the table's metatable (script classes inherit through __index).
#include <string>
#include <string_view>

#include "bind/LuaRef.h"

namespace bindings {

class LuaTable : public LuaRef {
public:
    using LuaRef::LuaRef;
    LuaTable() = default;
    explicit LuaTable(LuaRef ref) : LuaRef(std::move(ref)) {}

    // The field converted to T; T{} when the field is nil or the handle null.
    // A value of another type raises LuaException naming the field.
    template <class T = LuaRef>
    T Get(std::string_view key) const;
    template <class T = LuaRef>
    T Get(int index) const;
    template <class T>
    void Set(std::string_view key, T&& value) const;
    template <class T>
    void Set(int index, T&& value) const;

    // The field as text ("" when it is neither a string nor a number).
    std::string GetStringField(std::string_view key) const;
    // The length operator's result (0 for a null handle).
    int Length() const;

    // Pushes the field onto the state's stack (nil when null); honours __index.
    void PushField(lua_State* L, std::string_view key) const;
    void PushField(lua_State* L, int index) const;
    // Sets the field to the value on top of L's stack and pops it; honours __newindex.
    void SetField(lua_State* L, std::string_view key) const;
    void SetField(lua_State* L, int index) const;
};

}  // namespace bindings

#include "bind/Stack.h"
