#pragma once
// One global of a Lua state by dotted path ("EVTM.dispatch"), read or set
// through the state's indexer: state["BundleID"] = "com.x"; state["IsTest"].As<bool>().
#include <lua.hpp>

#include <string>

#include "bind/ClassBuilder.h"
#include "bind/Stack.h"

namespace bindings {

class GlobalSlot {
public:
    GlobalSlot(lua_State* L, std::string path) : L_(L), path_(std::move(path)) {}

    template <class T>
    GlobalSlot& operator=(T&& value) {
        StackGuard guard(L_);
        bindings::Push(L_, std::forward<T>(value));
        SetGlobalPathProtected(L_, path_);
        return *this;
    }
    // The value converted to T; T{} when it is nil (or a step of the path is missing).
    template <class T>
    T As() const {
        StackGuard guard(L_);
        GetGlobalPathProtected(L_, path_);
        struct PopOne {
            lua_State* L;
            ~PopOne() { lua_pop(L, 1); }
        } pop{L_};
        return Read<T>(L_, -1, ("global '" + path_ + "'").c_str());
    }
    LuaRef Ref() const { return As<LuaRef>(); }
    bool IsNil() const { return Ref() == nullptr; }

private:
    lua_State* L_;
    std::string path_;
};

}  // namespace bindings
