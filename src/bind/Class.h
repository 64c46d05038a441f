#pragma once
// Registers a host class for scripts:
//
//   bindings::Class<TcpChannel>(L, "TcpChannel")
//       .Base<engine::Pollable>()
//       .Constructor<std::string>()                 // TcpChannel.New("tag")
//       .Method("Send", &TcpChannel::Send)          // channel:Send(...)
//       .Method("Send", &TcpChannel::SendBytes)     // second overload, by count and types
//       .Property("IsConnected", &TcpChannel::IsConnected)
//       .Property("OnRevData", &TcpChannel::onRevData)   // data member: get and set
//       .Static("Count", &TcpChannel::Count)        // TcpChannel.Count()
//       .StaticProperty("timeout", [] { return TcpChannel::timeout; },
//                       [](int v) { TcpChannel::timeout = v; });
//
// A name with dots ("TileMapEditor.GameMapData") places the class table in
// that namespace table and also as the global of its last segment.
// Methods may be member functions or callables taking the object first.
#include <lua.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "bind/ClassBuilder.h"
#include "bind/FunctionCallable.h"
#include "engine/core/Object.h"
#include "engine/core/Pollable.h"

namespace bindings {

template <class T>
class Class {
public:
    Class(lua_State* L, std::string_view name) : b_(L, typeid(T), name) {
        ClassInfo& cls = b_.Info();
        cls.engineObject = std::is_base_of_v<engine::Object, T>;
        if constexpr (std::is_base_of_v<engine::Pollable, T>) {
            cls.asPollable = [](void* p) -> engine::Pollable* { return static_cast<T*>(p); };
        }
    }

    template <class B>
    Class& Base() {
        static_assert(std::is_base_of_v<B, T>);
        b_.AddBase(typeid(B), [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
        return *this;
    }

    // Class.New(args...): a new object owned by scripts.
    template <class... A>
    Class& Constructor() {
        b_.AddStatic(MakeFunction(+[](A... args) { return std::make_shared<T>(std::forward<A>(args)...); }, "New"));
        return *this;
    }
    // Class.New through a factory of our own (returning shared_ptr<T>, T* or T).
    template <class F>
    Class& Factory(F f) {
        b_.AddStatic(MakeFunction(std::move(f), "New"));
        return *this;
    }

    template <class F>
    Class& Method(std::string name, F f) {
        b_.AddMethod(MakeMethod<T>(std::move(f), std::move(name)));
        return *this;
    }
    // A method written directly against the Lua C API (argument 1 is self).
    Class& Raw(std::string name, lua_CFunction f) {
        b_.AddRawMethod(name, f);
        return *this;
    }

    // A data member (read and written) or a getter.
    template <class G>
    Class& Property(std::string name, G getter) {
        if constexpr (std::is_member_object_pointer_v<G>) {
            using V = std::remove_reference_t<decltype(std::declval<T&>().*getter)>;
            b_.AddGetter(std::make_unique<FieldCallable<T, V>>(getter, name, false));
            if constexpr (!std::is_const_v<V>) b_.AddSetter(std::make_unique<FieldCallable<T, V>>(getter, name, true));
        } else {
            b_.AddGetter(MakeMethod<T>(std::move(getter), std::move(name)));
        }
        return *this;
    }
    template <class G, class S>
    Class& Property(std::string name, G getter, S setter) {
        b_.AddGetter(MakeMethod<T>(std::move(getter), name));
        b_.AddSetter(MakeMethod<T>(std::move(setter), std::move(name)));
        return *this;
    }

    template <class F>
    Class& Static(std::string name, F f) {
        b_.AddStatic(MakeFunction(std::move(f), std::move(name)));
        return *this;
    }
    Class& StaticRaw(std::string name, lua_CFunction f) {
        b_.AddRawStatic(name, f);
        return *this;
    }
    template <class G>
    Class& StaticProperty(std::string name, G getter) {
        b_.AddStaticGetter(MakeFunction(std::move(getter), std::move(name)));
        return *this;
    }
    template <class G, class S>
    Class& StaticProperty(std::string name, G getter, S setter) {
        b_.AddStaticGetter(MakeFunction(std::move(getter), name));
        b_.AddStaticSetter(MakeFunction(std::move(setter), std::move(name)));
        return *this;
    }
    // A value stored once in the class table (Class.Name).
    template <class V>
    Class& Constant(std::string name, V&& value) {
        Push(b_.State(), std::forward<V>(value));
        b_.SetStaticValue(name);
        return *this;
    }

    ClassInfo& Info() const { return b_.Info(); }

private:
    ClassBuilder b_;
};

}  // namespace bindings
