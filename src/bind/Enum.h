/*
 * Publishes a C++ enumeration to scripts as a Lua table that the builder fills through chained
 * Value calls, holding it by a registry reference until the builder is destroyed.
 */
#pragma once
#include <lua.hpp>

#include <string>
#include <string_view>

#include "bind/ClassBuilder.h"
#include "bind/Stack.h"

namespace bindings {

// An enumeration as a table of its members: LoadSource.Auto.
template <class E>
class Enum {
public:
    Enum(lua_State* L, std::string_view name) : L_(L) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        SetGlobalPath(L, name);
        // A dotted name also gets its last part as a plain global: "Res.LoadSource" is reachable
        // as LoadSource too, and both names share one table, so members added later show up under
        // each.
        if (auto dot = name.rfind('.'); dot != std::string_view::npos) {
            lua_pushvalue(L, -1);
            lua_setglobal(L, std::string(name.substr(dot + 1)).c_str());
        }
        ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~Enum() { luaL_unref(L_, LUA_REGISTRYINDEX, ref_); }
    Enum(const Enum&) = delete;
    Enum& operator=(const Enum&) = delete;

    Enum& Value(const char* name, E value) {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
        Push(L_, value);
        lua_setfield(L_, -2, name);
        lua_pop(L_, 1);
        return *this;
    }

private:
    lua_State* L_;
    int ref_;
};

}  // namespace bindings
