#pragma once
// What the binding layer knows of one bound host type in one Lua state: its
// script name, its bases (with the pointer adjustment to each), and the Lua
// tables that hold its members (kept in the registry by reference).
#include <lua.hpp>

#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace engine {
class Pollable;
}

namespace bindings {

class Callable;

struct ClassInfo {
    struct BaseLink {
        ClassInfo* base;
        void* (*up)(void*);  // pointer to this class -> pointer to the base
    };

    std::string name;  // as scripts and messages see it ("TcpChannel")
    const std::type_info* type = nullptr;
    bool registered = false;    // a Class<T> builder named it (not only referred to)
    bool engineObject = false;  // lives in the engine; held by anchor, may be destroyed
    bool array = false;         // a HostArray: integer keys index it from 0
    std::vector<BaseLink> bases;
    engine::Pollable* (*asPollable)(void*) = nullptr;

    // Registry references.
    int metatable = LUA_NOREF;  // of instances
    int methods = LUA_NOREF;    // name -> function (own, plus bases' once looked up)
    int getters = LUA_NOREF;    // name -> property getter function (self) -> value
    int setters = LUA_NOREF;    // name -> property setter function (self, value)
    int statics = LUA_NOREF;    // the class table scripts see (Class.New, Class.Member)
    int staticGetters = LUA_NOREF;
    int staticSetters = LUA_NOREF;

    // Named members, so that a second registration under a name adds an overload.
    std::unordered_map<std::string, Callable*> methodSlots;
    std::unordered_map<std::string, Callable*> staticSlots;

    // Adjusts `ptr` (an instance of this class) to `target`, walking the
    // bases; nullptr when `target` is not this class or one of its bases.
    void* CastTo(void* ptr, const std::type_info& target) const;
    bool IsA(const ClassInfo& other) const;
    // Whether this class is `target` or derives from it (no object needed).
    bool IsA(const std::type_info& target) const;
    // The object as a Pollable, walking the bases; nullptr when it is none.
    engine::Pollable* AsPollable(void* ptr) const;
};

}  // namespace bindings
