#pragma once
// The untyped half of class registration (Class<T> is the typed half): names
// a class, places its table, and stores members, merging a second function
// under one name into an overload set.
#include <lua.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "bind/Callable.h"
#include "bind/ClassInfo.h"

namespace bindings {

class ClassBuilder {
public:
    // Names the class of `type`; its table goes to the dotted path `name`
    // and, for a namespaced name, to the global of its last segment too.
    ClassBuilder(lua_State* L, const std::type_info& type, std::string_view name);

    ClassInfo& Info() const { return *cls_; }
    lua_State* State() const { return L_; }

    void AddBase(const std::type_info& base, void* (*up)(void*));
    void AddMethod(std::unique_ptr<Callable> c);
    void AddStatic(std::unique_ptr<Callable> c);
    void AddGetter(std::unique_ptr<Callable> c);
    void AddSetter(std::unique_ptr<Callable> c);
    void AddStaticGetter(std::unique_ptr<Callable> c);
    void AddStaticSetter(std::unique_ptr<Callable> c);
    void AddRawMethod(const std::string& name, lua_CFunction f);
    void AddRawStatic(const std::string& name, lua_CFunction f);
    // Sets ClassTable[name] to the value on top of the stack and pops it.
    void SetStaticValue(const std::string& name);
    // A property accessor written in Lua: the function on top of the stack
    // (getter: (self) -> value; setter: (self, value)), popped.
    void SetGetterFunction(const std::string& name) { Store(cls_->getters, name); }
    void SetSetterFunction(const std::string& name) { Store(cls_->setters, name); }

private:
    void Store(int table, const std::string& name);  // pops the value on top
    Callable* Merge(std::unordered_map<std::string, Callable*>& slots, std::unique_ptr<Callable> c);
    lua_State* L_;
    ClassInfo* cls_;
};

// Sets the dotted global path (creating tables on the way) to the value on
// top of the stack and pops it.
void SetGlobalPath(lua_State* L, std::string_view path);
// Pushes the value at the dotted global path (nil when any step is missing).
void GetGlobalPath(lua_State* L, std::string_view path);
// The same from host code: inside a protected call, so an error raised by a
// metamethod on the way arrives as LuaException (the value is popped then).
void GetGlobalPathProtected(lua_State* L, std::string_view path);
void SetGlobalPathProtected(lua_State* L, std::string_view path);

}  // namespace bindings
