#pragma once
// A host array seen by scripts: indexed from 0 like host code indexes it,
// with `Length`. Byte arrays, object arrays and host lists all arrive as one.
#include <lua.hpp>

#include <cstddef>

namespace bindings {

class HostArray {
public:
    virtual ~HostArray() = default;
    virtual std::size_t Length() const = 0;
    // Pushes element `index`; false (nothing pushed) when out of range.
    virtual bool PushAt(lua_State* L, double index) const = 0;
    // Sets element `index` from the value at valueIdx; false when out of range.
    // Throws ArgError when the value does not convert.
    virtual bool SetAt(lua_State* L, double index, int valueIdx) = 0;
    // Appends the value at valueIdx (host lists grow; arrays too, being vectors).
    virtual void Add(lua_State* L, int valueIdx) = 0;
    virtual void Clear() = 0;
    // Pushes a new Lua table with the elements from 1.
    virtual void PushTable(lua_State* L) const = 0;

protected:
    // The element index as size_t, or false when it is not a whole number in range.
    bool ToIndex(double index, std::size_t& out) const {
        if (!(index >= 0) || index >= static_cast<double>(Length()) || index != static_cast<double>(static_cast<std::size_t>(index))) return false;
        out = static_cast<std::size_t>(index);
        return true;
    }
};

}  // namespace bindings
