/*
 * Moves values across the Lua boundary through one dispatch: the free Push picks Convert<T> by its
 * argument's type without reference and const, while Arg<A>::Check and Read go the other way
 * through Convert<T>::Check. A class with no specialisation falls to the primary Convert, whose
 * kValue = false makes it a BoundObject; that decides whether a reference passes the object itself
 * or a converted value. A Check that refuses its value throws ArgError, which Read rewords as
 * LuaException. The templates of LuaFunction and LuaTable are defined here because they need both
 * directions.
 */
#pragma once
// Conversions between host values and Lua values. `Convert<T>` knows one
// host type (Push, Check, Is); `Arg<A>` knows a parameter type as a bound
// function declares it (references to host objects, out parameters). Host
// classes that have no conversion of their own travel as bound objects.
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "bind/Box.h"
#include "bind/ByteBuffer.h"
#include "bind/LuaException.h"
#include "bind/LuaFunction.h"
#include "bind/LuaRef.h"
#include "bind/LuaTable.h"
#include "bind/Out.h"
#include "bind/ProtectedCall.h"
#include "bind/StackGuard.h"
#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace bindings {

// Enable is left at void by users. Partial specialisations put an enable_if there, so that whole
// families such as integers, enums or pointers to classes select their own conversion.
template <class T, class Enable = void>
struct Convert;

// idx as a positive index, so that it survives pushes.
inline int AbsIndex(lua_State* L, int idx) {
    // With 5 values on the stack, -1 becomes 5 and -2 becomes 4. LUA_REGISTRYINDEX and the
    // pseudo-indices below it are not stack positions, so they pass through unchanged.
    return idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
}

// Declared ahead of its definition because Convert<std::optional<T>> calls it by qualified name,
// which is looked up where that template is written.
template <class T>
void Push(lua_State* L, T&& value);

// ---- host objects -------------------------------------------------------

template <class T>
ObjectPush MakeObjectPush(T* p) {
    using U = std::remove_cv_t<T>;
    // const is dropped from both the type and the pointer, so a const T and a T travel as the same
    // class.
    ObjectPush o;
    o.staticType = &typeid(U);
    o.ptr = const_cast<U*>(p);
    // A null pointer carries its static type only. It must leave here, since typeid(*p) throws on
    // null and Anchor() needs an object.
    if (p == nullptr) return o;
    // For a Base* that points at a Derived, dynamicType is Derived and complete is the address of
    // the whole Derived object, which can differ from ptr. Both lookups need a virtual table,
    // hence the test.
    if constexpr (std::is_polymorphic_v<U>) {
        o.dynamicType = &typeid(*p);
        o.complete = const_cast<void*>(dynamic_cast<const void*>(p));
    }
    // Only classes derived from engine::Object have an anchor to pass along; for others the call
    // is not even compiled.
    if constexpr (std::is_base_of_v<engine::Object, U>) o.anchor = p->Anchor();
    return o;
}

// The cast from void* adjusts nothing, so the address CheckObject returns must already be that of
// the T part of the object. The result can be null, which CheckReference turns into an error.
template <class T>
T* CheckPointer(lua_State* L, int idx) {
    return static_cast<T*>(CheckObject(L, idx, typeid(std::remove_cv_t<T>)));
}

template <class T>
T& CheckReference(lua_State* L, int idx) {
    T* p = CheckPointer<T>(L, idx);
    // A reference cannot be null, so an empty value is reported as a wrong argument naming the
    // class that was expected.
    if (p == nullptr) throw ArgError(L, idx, ClassName(L, typeid(std::remove_cv_t<T>)));
    return *p;
}

// A host class by value: a copy owned by scripts.
template <class T, class Enable>
struct Convert {
    // A type that matches no specialisation ends up here. Non-class ones, such as int*, stop with
    // this message instead of failing deeper in the template.
    static_assert(std::is_class_v<T>, "no conversion for this type");
    static constexpr bool kValue = false;  // travels as a bound object
    static void Push(lua_State* L, const T& v) {
        auto copy = std::make_shared<T>(v);
        // The raw pointer is taken before copy is moved into owner, as the move leaves copy empty.
        ObjectPush o = MakeObjectPush(copy.get());
        o.owner = std::move(copy);
        PushObject(L, std::move(o));
    }
    static void Push(lua_State* L, T&& v) {
        // The temporary's contents are moved into the shared object, so returning a large host
        // class by value does not copy it again.
        auto copy = std::make_shared<T>(std::move(v));
        ObjectPush o = MakeObjectPush(copy.get());
        o.owner = std::move(copy);
        PushObject(L, std::move(o));
    }
    // Returns a copy, so changes the host makes to it do not reach the script's object.
    static T Check(lua_State* L, int idx) { return CheckReference<T>(L, idx); }
    // nil is ruled out here, unlike in the pointer form below, because a value has no empty state
    // to stand for it.
    static bool Is(lua_State* L, int idx) { return !lua_isnil(L, idx) && IsObject(L, idx, typeid(T)); }
};

template <class T>
struct Convert<T*, std::enable_if_t<std::is_class_v<T>>> {
    static constexpr bool kValue = true;
    // No owner is handed over, so this push does not take on the object's lifetime; an engine
    // object still brings its anchor.
    static void Push(lua_State* L, T* p) { PushObject(L, MakeObjectPush(p)); }
    static T* Check(lua_State* L, int idx) { return CheckPointer<T>(L, idx); }
    static bool Is(lua_State* L, int idx) { return IsObject(L, idx, typeid(std::remove_cv_t<T>)); }
};

template <class T>
struct Convert<std::shared_ptr<T>> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        ObjectPush o = MakeObjectPush(p.get());
        // The owner shares the host's reference count, so the object lives while either side holds
        // it. const is cast away to match the type MakeObjectPush reports.
        o.owner = std::const_pointer_cast<std::remove_cv_t<T>>(p);
        PushObject(L, std::move(o));
    }
    static std::shared_ptr<T> Check(lua_State* L, int idx) {
        T* p = CheckPointer<T>(L, idx);
        if (p == nullptr) return {};
        std::shared_ptr<void> owner = OwnerOf(L, idx);
        // An object that came in as a raw pointer has no count to share. Building a new shared_ptr
        // on it would delete something the host owns, so it is refused.
        if (!owner) throw ArgError(idx, ClassName(L, typeid(std::remove_cv_t<T>)) + " owned by scripts expected");
        // The aliasing constructor shares the count of owner but points at p, which may be a base
        // part at another address than the one the owner manages.
        return std::shared_ptr<T>(std::move(owner), p);
    }
    static bool Is(lua_State* L, int idx) { return IsObject(L, idx, typeid(std::remove_cv_t<T>)); }
};

template <class T>
struct Convert<engine::Ref<T>> {
    static constexpr bool kValue = true;
    // Only the raw pointer is passed on, not the Ref; Check builds a new Ref from the pointer it
    // finds.
    static void Push(lua_State* L, const engine::Ref<T>& r) { PushObject(L, MakeObjectPush(r.get())); }
    static engine::Ref<T> Check(lua_State* L, int idx) { return engine::Ref<T>(CheckPointer<T>(L, idx)); }
    static bool Is(lua_State* L, int idx) { return IsObject(L, idx, typeid(T)); }
};

// ---- plain values -------------------------------------------------------

template <>
struct Convert<bool> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static bool Check(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        // lua_type gives -1 for a missing argument and 0 for nil, so both pass this test and read
        // as false. Numbers and strings are refused, although Lua itself would treat them as true.
        if (t != LUA_TBOOLEAN && t > LUA_TNIL) throw ArgError(L, idx, "boolean");
        return lua_toboolean(L, idx) != 0;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN || lua_isnoneornil(L, idx); }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr bool kValue = true;
    // Lua numbers are doubles, so integers are exact up to 2^53; larger 64-bit values are rounded
    // to the nearest double.
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T Check(lua_State* L, int idx) {
        // Text such as "12" is refused, though lua_tonumber alone would convert it.
        if (lua_type(L, idx) != LUA_TNUMBER) throw ArgError(L, idx, "number");
        lua_Number d = lua_tonumber(L, idx);
        // Converting a value outside T's range is undefined behaviour (in
        // practice 0 or a wild value). T's largest value rounds up to 2^N as
        // a double, so the upper bound is that power of two, excluded; both
        // bounds are exact. NaN fails both comparisons. Fractions truncate,
        // as Lua 5.1's own integer arguments do.
        constexpr auto lo = static_cast<lua_Number>(std::numeric_limits<T>::min());
        // Halving before adding 1 avoids overflow in T. For int8_t this is 127 / 2 + 1 = 64,
        // doubled to 128; for uint8_t it is 255 / 2 + 1 = 128, doubled to 256. So a uint8_t takes
        // 255.9 as 255 and refuses 256, and also -0.5, which lies below lo.
        constexpr auto end = static_cast<lua_Number>(std::numeric_limits<T>::max() / 2 + 1) * 2;
        if (!(d >= lo && d < end)) throw ArgError(idx, "number has no integer representation");
        return static_cast<T>(d);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T Check(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TNUMBER) throw ArgError(L, idx, "number");
        // There is no range test as for integers, so NaN and infinity pass through; a float T
        // loses the extra precision.
        return static_cast<T>(lua_tonumber(L, idx));
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr bool kValue = true;
    using U = std::underlying_type_t<T>;
    static void Push(lua_State* L, T v) { Convert<U>::Push(L, static_cast<U>(v)); }
    // The range test is that of the underlying type, so a number that fits it converts even when
    // no enumerator has that value.
    static T Check(lua_State* L, int idx) { return static_cast<T>(Convert<U>::Check(L, idx)); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
};

// Strings accept numbers too, as Lua's own functions do.
template <>
struct Convert<std::string> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Check(lua_State* L, int idx) {
        std::size_t n = 0;
        // lua_isstring is true for numbers as well, and lua_tolstring then replaces the number in
        // the stack slot with its text. The length is kept, so embedded zero bytes survive.
        const char* s = lua_isstring(L, idx) ? lua_tolstring(L, idx, &n) : nullptr;
        if (s == nullptr) throw ArgError(L, idx, "string");
        return std::string(s, n);
    }
    // Stricter than Check: a number fails here although Check would convert it, so the two can be
    // told apart by type.
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};

// Points into the Lua string, which stays on the stack for the call.
template <>
struct Convert<std::string_view> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string_view Check(lua_State* L, int idx) {
        std::size_t n = 0;
        // For a number, the new text is stored in the slot itself, which keeps the bytes alive.
        // The view must therefore not be used after that slot is popped or overwritten.
        const char* s = lua_isstring(L, idx) ? lua_tolstring(L, idx, &n) : nullptr;
        if (s == nullptr) throw ArgError(L, idx, "string");
        return {s, n};
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};

template <>
struct Convert<const char*> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const char* v) {
        // A null pointer becomes nil. The way back is not symmetric: Check throws on nil and does
        // not return null.
        if (v) lua_pushstring(L, v);
        else lua_pushnil(L);
    }
    // Lua ends its strings with a zero byte, so data() is a valid C string. The length is lost, so
    // a string with an embedded zero appears cut there. The pointer lives as long as the view's
    // bytes.
    static const char* Check(lua_State* L, int idx) { return Convert<std::string_view>::Check(L, idx).data(); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};
template <std::size_t N>
struct Convert<char[N]> {
    static constexpr bool kValue = true;
    // Copies up to the first zero byte, not N characters. There is no Check, as an array cannot be
    // returned by value.
    static void Push(lua_State* L, const char* v) { lua_pushstring(L, v); }
};

// Bytes that scripts see as a Lua string of exactly those bytes.
template <>
struct Convert<ByteBuffer> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const ByteBuffer& b) { lua_pushlstring(L, b.bytes.data(), b.bytes.size()); }
    static ByteBuffer Check(lua_State* L, int idx);
    static bool Is(lua_State* L, int idx);
};

// ---- value types: tables with x, y (, z, w) sharing their type's metatable (ValueTypes.h)

template <>
struct Convert<engine::Vector2> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const engine::Vector2& v);
    static engine::Vector2 Check(lua_State* L, int idx);
    // Any table passes, here and for the other value types, so Is cannot tell a vector from a
    // colour or a matrix. Missing or wrong fields come to light only in Check.
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
};

template <>
struct Convert<engine::Vector3> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const engine::Vector3& v);
    static engine::Vector3 Check(lua_State* L, int idx);
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
};

template <>
struct Convert<engine::Quaternion> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const engine::Quaternion& q);
    static engine::Quaternion Check(lua_State* L, int idx);
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
};

// A matrix is a table of its 16 numbers, row by row (m[1] .. m[16]).
template <>
struct Convert<engine::Matrix4x4> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const engine::Matrix4x4& m);
    static engine::Matrix4x4 Check(lua_State* L, int idx);
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
};

// Colours reach scripts the way vectors do: a table {r=, g=, b=, a=} with
// channels in 0..1; alpha may be left out (opaque).
template <>
struct Convert<engine::Color> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const engine::Color& c);
    static engine::Color Check(lua_State* L, int idx);
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
};

// ---- Lua handles --------------------------------------------------------

template <>
struct Convert<LuaRef> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const LuaRef& r) { r.Push(L); }
    // Takes any Lua value, nil included, so the receiver has to look at what it got.
    static LuaRef Check(lua_State* L, int idx) { return LuaRef(L, idx); }
    static bool Is(lua_State*, int) { return true; }
};

template <>
struct Convert<LuaFunction> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const LuaFunction& r) { r.Push(L); }
    static LuaFunction Check(lua_State* L, int idx) {
        // nil and a missing argument pass along with Lua and C functions. A table with a __call
        // metamethod does not, since lua_isfunction looks at the type alone.
        if (!Is(L, idx)) throw ArgError(L, idx, "function");
        return LuaFunction(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isfunction(L, idx) || lua_isnoneornil(L, idx); }
};

template <>
struct Convert<LuaTable> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const LuaTable& r) { r.Push(L); }
    static LuaTable Check(lua_State* L, int idx) {
        // As for functions, nil or a missing argument is accepted; a host object held as userdata
        // is not a table and is refused.
        if (!Is(L, idx)) throw ArgError(L, idx, "table");
        return LuaTable(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx) || lua_isnoneornil(L, idx); }
};

template <class T>
struct Convert<std::optional<T>> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v) bindings::Push(L, *v);
        else lua_pushnil(L);
    }
    static std::optional<T> Check(lua_State* L, int idx) {
        // Tested before T's own conversion, so an optional<bool> tells nil (no value) from false,
        // which a plain bool does not. A value that is present but of the wrong type still throws.
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Convert<T>::Check(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Convert<T>::Is(L, idx); }
};

// A script function where a host callback is expected; nil gives an empty callback.
template <class R, class... A>
struct Convert<std::function<R(A...)>> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const std::function<R(A...)>& f);  // FunctionCallable.h
    static std::function<R(A...)> Check(lua_State* L, int idx) {
        LuaFunction fn = Convert<LuaFunction>::Check(L, idx);
        if (fn == nullptr) return {};
        // The callback holds its own copy of the handle, so it does not depend on the argument's
        // stack slot. Its arguments are passed on as lvalues, so a host class without its own
        // conversion reaches the script as a copy. A script error leaves the callback as
        // LuaException.
        return [fn](A... args) -> R {
            if constexpr (std::is_void_v<R>) {
                fn.Call(args...);
            } else {
                return fn.template Invoke<R>(args...);
            }
        };
    }
    static bool Is(lua_State* L, int idx) { return Convert<LuaFunction>::Is(L, idx); }
};

// Host arrays (std::vector): pushed as one array object (a copy, indexed from
// 0, with Length); a parameter accepts such an object or a Lua sequence, and a
// byte vector also a Lua string.
template <class T>
struct Convert<std::vector<T>> {
    // std::vector is a class, so without kValue = true it would count as a BoundObject, and a
    // vector& parameter would be looked up as one host object instead of being converted.
    static constexpr bool kValue = true;
    // Both by-value forms wrap the elements in a new shared vector and go on to the shared_ptr
    // overload below; this one copies them, the next moves them.
    static void Push(lua_State* L, const std::vector<T>& v) { Push(L, std::make_shared<std::vector<T>>(v)); }
    static void Push(lua_State* L, std::vector<T>&& v) { Push(L, std::make_shared<std::vector<T>>(std::move(v))); }
    // A host list shared with the host: changes on either side are seen by both.
    static void Push(lua_State* L, std::shared_ptr<std::vector<T>> list);
    static std::vector<T> Check(lua_State* L, int idx);
    static bool Is(lua_State* L, int idx);
};

// ---- parameters ---------------------------------------------------------

template <class T>
concept BoundObject = std::is_class_v<T> && !Convert<T>::kValue;

// A parameter type as the bound function declares it.
template <class A>
struct Arg {
    using Stored = std::remove_cvref_t<A>;
    // The number of Lua arguments the parameter takes up. A function (int, Out<T>&, std::string)
    // adds up to 1 + 0 + 1, so scripts pass two.
    static constexpr int kConsumes = 1;
    static constexpr bool kOptional = false;
    // Stored has no reference or const, so a const std::string& parameter is held as a std::string
    // of its own for the function to refer to.
    static Stored Check(lua_State* L, int idx) { return Convert<Stored>::Check(L, idx); }
    static bool Is(lua_State* L, int idx) { return Convert<Stored>::Is(L, idx); }
};

template <class T>
    requires BoundObject<std::remove_cv_t<T>>
struct Arg<T&> {
    using Stored = std::remove_cv_t<T>&;
    static constexpr int kConsumes = 1;
    static constexpr bool kOptional = false;
    // Stored is a reference here, so the function works on the script's object itself and its
    // changes are seen there.
    static Stored Check(lua_State* L, int idx) { return CheckReference<std::remove_cv_t<T>>(L, idx); }
    // nil is excluded because Check could not bind a reference to it.
    static bool Is(lua_State* L, int idx) { return !lua_isnoneornil(L, idx) && IsObject(L, idx, typeid(std::remove_cv_t<T>)); }
};

template <class T>
struct Arg<std::optional<T>> {
    using Stored = std::optional<T>;
    static constexpr int kConsumes = 1;
    // Marks that the argument may be left out; Check then yields an empty optional.
    static constexpr bool kOptional = true;
    static Stored Check(lua_State* L, int idx) { return Convert<Stored>::Check(L, idx); }
    static bool Is(lua_State* L, int idx) { return Convert<Stored>::Is(L, idx); }
};

template <class T>
struct Arg<Out<T>&> {
    using Stored = Out<T>;
    static constexpr int kConsumes = 0;
    static constexpr bool kOptional = true;
    // Nothing is read from the stack: the function gets a value-initialised T to fill in.
    static Stored Check(lua_State*, int) { return {}; }
    static bool Is(lua_State*, int) { return true; }
};

// Without this case a lua_State* parameter would go to the class-pointer conversion and be looked
// up as a host object in the script's arguments. It receives the calling state instead and takes
// no argument.
template <>
struct Arg<lua_State*> {
    using Stored = lua_State*;
    static constexpr int kConsumes = 0;
    static constexpr bool kOptional = true;
    static Stored Check(lua_State* L, int) { return L; }
    static bool Is(lua_State*, int) { return true; }
};

// ---- pushing ------------------------------------------------------------

template <class T>
void Push(lua_State* L, T&& value) {
    using U = std::remove_cvref_t<T>;
    // String literals arrive as arrays. They are pushed up to the first zero byte, so "ab" gives
    // two characters without the terminator.
    if constexpr (std::is_array_v<U>) {
        lua_pushstring(L, value);
    } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
        lua_pushnil(L);
    } else {
        // Forwarding keeps a temporary a temporary, which selects the moving overload where a
        // conversion has one, as host classes and vectors do.
        Convert<U>::Push(L, std::forward<T>(value));
    }
}

// A function's result: a reference to a host object goes as that object,
// not as a copy.
template <class R>
void PushResult(lua_State* L, R&& value) {
    using U = std::remove_cvref_t<R>;
    if constexpr (std::is_lvalue_reference_v<R> && BoundObject<U>) {
        // Goes out as a pointer with no owner, so the host must keep the object alive beyond the
        // call. Results returned by value take the other branch and are owned by scripts.
        Convert<U*>::Push(L, &value);
    } else {
        Push(L, std::forward<R>(value));
    }
}

// The value at idx as T (for results and table fields); nil gives T{}.
template <class T>
T Read(lua_State* L, int idx, const char* what) {
    // Handled before Check, so a nil number reads as 0 and does not raise an error. A T without a
    // default constructor goes on to Check, which decides about nil itself.
    if (lua_isnil(L, idx)) {
        if constexpr (std::is_default_constructible_v<T>) return T{};
    }
    // ArgError is meant for a function's arguments, but this value is a result or a field. The
    // text in `what`, such as "field 'hp'", tells the reader where it came from.
    try {
        return Convert<T>::Check(L, idx);
    } catch (const ArgError& e) {
        throw LuaException(std::string(what) + ": " + e.what());
    } catch (const DestroyedError& e) {
        throw LuaException(std::string(what) + ": " + e.what());
    }
}

// ---- handle templates ---------------------------------------------------

template <class... A>
void LuaFunction::Call(A&&... args) const {
    lua_State* L = State();
    // With the state gone the call is quietly dropped; Invoke likewise returns R{}.
    if (L == nullptr) return;
    StackGuard guard(L);
    // Pushes the function itself through the handle's own Push. That member hides the free
    // function of the same name, so the arguments need the qualified bindings::Push; the fold
    // pushes them from left to right.
    Push(L);
    (bindings::Push(L, std::forward<A>(args)), ...);
    // The argument count is the size of the pack, so each conversion has to push exactly one
    // value, nil included.
    ProtectedCall(L, Token(), static_cast<int>(sizeof...(A)), 0);
}

template <class R, class... A>
R LuaFunction::Invoke(A&&... args) const {
    lua_State* L = State();
    if (L == nullptr) {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    StackGuard guard(L);
    Push(L);
    (bindings::Push(L, std::forward<A>(args)), ...);
    if constexpr (std::is_void_v<R>) {
        // Asks for no results, so whatever the function returns is discarded and nothing is left
        // to pop.
        ProtectedCall(L, Token(), static_cast<int>(sizeof...(A)), 0);
    } else {
        ProtectedCall(L, Token(), static_cast<int>(sizeof...(A)), 1);
        // Pops the result whether Read returns or throws. The return value is built before pop is
        // destroyed, so the Lua value is still on the stack during the conversion, and pop runs
        // before the guard as it was declared later.
        struct PopOne {
            lua_State* L;
            ~PopOne() { lua_pop(L, 1); }
        } pop{L};
        return Read<R>(L, -1, "result");
    }
}

template <class T>
T LuaTable::Get(std::string_view key) const {
    lua_State* L = State();
    if (L == nullptr) return T{};
    StackGuard guard(L);
    // PushField leaves one value in every case but a throw, and nil for a null handle, so a null
    // table reads as T{} through Read.
    PushField(L, key);
    struct PopOne {
        lua_State* L;
        ~PopOne() { lua_pop(L, 1); }
    } pop{L};
    // The temporary string lives until the end of the full expression, so the pointer from c_str()
    // stays valid throughout Read, including while it builds an error message.
    return Read<T>(L, -1, std::string("field '").append(key).append("'").c_str());
}

template <class T>
T LuaTable::Get(int index) const {
    lua_State* L = State();
    if (L == nullptr) return T{};
    StackGuard guard(L);
    PushField(L, index);
    struct PopOne {
        lua_State* L;
        ~PopOne() { lua_pop(L, 1); }
    } pop{L};
    // The index goes to Lua unshifted, so a sequence starts at 1; a wrong type in the third
    // element is reported as "element 3: ...".
    return Read<T>(L, -1, ("element " + std::to_string(index)).c_str());
}

template <class T>
void LuaTable::Set(std::string_view key, T&& value) const {
    lua_State* L = State();
    if (L == nullptr) return;
    StackGuard guard(L);
    // The value must be on top before SetField, which consumes it. Passing nullptr pushes nil,
    // which in a plain table removes the field.
    bindings::Push(L, std::forward<T>(value));
    SetField(L, key);
}

template <class T>
void LuaTable::Set(int index, T&& value) const {
    lua_State* L = State();
    if (L == nullptr) return;
    StackGuard guard(L);
    bindings::Push(L, std::forward<T>(value));
    // Runs the store in a protected call like the keyed form, so an error in __newindex arrives as
    // LuaException.
    SetField(L, index);
}

}  // namespace bindings

#include "bind/FunctionCallable.h"
#include "bind/HostArrayOf.h"
