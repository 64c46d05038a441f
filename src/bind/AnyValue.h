#pragma once
// Host values of any type (event payloads, procedure arguments) for scripts.
// Push: empty → nil; bool, integers, floats, strings, Lua handles as
// themselves; a type announced with AnyValue::Register<T>() as a bound object
// (a copy owned by scripts); anything else → nil, logged once per type.
// Check (Lua → host): nil → empty, boolean → bool, number → double, string →
// std::string, anything else → a LuaRef on the value.
#include <lua.hpp>

#include <any>
#include <functional>
#include <typeindex>

#include "bind/Stack.h"

namespace bindings {

class AnyValue {
public:
    using Pusher = std::function<void(lua_State*, const std::any&)>;

    // Announces a bound class that may travel in a std::any. Call from the
    // binder that registers the class.
    template <class T>
    static void Register() {
        Add(typeid(T), [](lua_State* L, const std::any& v) { bindings::Push(L, std::any_cast<const T&>(v)); });
        Add(typeid(std::shared_ptr<T>),
            [](lua_State* L, const std::any& v) { bindings::Push(L, std::any_cast<const std::shared_ptr<T>&>(v)); });
        Add(typeid(T*), [](lua_State* L, const std::any& v) { bindings::Push(L, std::any_cast<T*>(v)); });
    }

    static void Push(lua_State* L, const std::any& value);
    static std::any Check(lua_State* L, int idx);

private:
    static void Add(std::type_index type, Pusher pusher);
};

template <>
struct Convert<std::any> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const std::any& v) { AnyValue::Push(L, v); }
    static std::any Check(lua_State* L, int idx) { return AnyValue::Check(L, idx); }
    static bool Is(lua_State*, int) { return true; }
};

}  // namespace bindings
