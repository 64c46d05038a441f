/*
 * Wraps host functions as Callable objects that Lua calls can be sent to. FnTraits takes the
 * signature apart into a tuple of parameter types, from which the argument counts and each
 * parameter's Lua index are worked out at compile time. At run time Accepts tests whether the
 * stack fits, while Invoke converts the arguments, makes the call and pushes the results.
 * MakeFunction and MakeMethod choose the wrapper; the object, where there is one, sits at Lua
 * index 1.
 */
#pragma once
// Callables made from host functions: free functions, lambdas (capturing or
// not), member functions and data members. Arguments are converted with
// Arg<A>, results with PushResult; out parameters follow the result.
#include <lua.hpp>

#include <array>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bind/Callable.h"
#include "bind/Stack.h"

namespace bindings {

// ---- signatures ---------------------------------------------------------

template <class F>
struct FnTraits : FnTraits<decltype(&std::remove_cvref_t<F>::operator())> {
    // Hides the true inherited from the member-pointer form that matches operator().
    static constexpr bool kMember = false;  // a lambda: no implied self
};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    using Class = void;
    static constexpr bool kMember = false;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
// Args leaves out the object, so code that uses it for a member function must count and convert
// argument 1 itself. The const and noexcept forms below reduce to this one.
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    using Class = C;
    static constexpr bool kMember = true;
};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};

// ---- argument positions -------------------------------------------------

template <class... A>
constexpr std::array<int, sizeof...(A)> Offsets() {
    // Parameters need not take exactly one Lua argument each. With kConsumes of 1, 0 and 1 the
    // offsets are 0, 1 and 1, so counting from index 1 the parameters read Lua indices 1, 2 and 2.
    std::array<int, sizeof...(A)> out{};
    [[maybe_unused]] int pos = 0;
    [[maybe_unused]] std::size_t i = 0;
    ((out[i++] = pos, pos += Arg<A>::kConsumes), ...);
    return out;
}

template <class... A>
constexpr int MaxLuaArgs() {
    return (0 + ... + Arg<A>::kConsumes);
}

// Lua arguments needed: up to the last parameter that is not optional.
template <class... A>
constexpr int MinLuaArgs() {
    // An optional parameter leaves need alone, while a required one raises it to the position
    // reached. With one Lua argument each, (required, optional) needs 1, but (required, optional,
    // required) needs 3, since the middle one cannot be left out.
    int need = 0;
    [[maybe_unused]] int pos = 0;
    ((pos += Arg<A>::kConsumes, need = Arg<A>::kOptional ? need : pos), ...);
    return need;
}

// Does nothing for an ordinary argument; overload resolution prefers the more specialised form
// below when the stored argument is an Out<T>.
template <class T>
void PushOut(lua_State*, int&, T&) {}
template <class T>
void PushOut(lua_State* L, int& count, Out<T>& out) {
    Push(L, std::move(out.value));
    ++count;
}

// Converts the arguments from Lua index `first`, calls `call(args...)`, pushes
// the result and the out parameters; returns the count pushed.
template <class... A, class Call>
int InvokeWithArgs(lua_State* L, int first, Call&& call, std::tuple<A...>*) {
    constexpr auto offsets = Offsets<A...>();
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        // The braces fix the order of conversion from left to right, so the first bad argument is
        // the one reported, and all are converted before the call begins. The tuple keeps the
        // converted values alive until the out parameters have been pushed.
        std::tuple<typename Arg<A>::Stored...> args{Arg<A>::Check(L, first + offsets[I])...};
        using R = decltype(call(static_cast<A>(std::get<I>(args))...));
        // Counts the result, if there is one, and then each out parameter: a bool function with
        // two out parameters returns 3 values to Lua, a void one returns 2.
        int count = 0;
        if constexpr (std::is_void_v<R>) {
            call(static_cast<A>(std::get<I>(args))...);
        } else {
            PushResult<R>(L, call(static_cast<A>(std::get<I>(args))...));
            count = 1;
        }
        (PushOut(L, count, std::get<I>(args)), ...);
        return count;
    }(std::index_sequence_for<A...>{});
}

template <class... A>
bool AcceptsArgs(lua_State* L, int first, std::tuple<A...>*) {
    constexpr auto offsets = Offsets<A...>();
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        // Stops at the first argument that does not fit and is true for an empty parameter list.
        // The number of arguments is not looked at here; minArgs and maxArgs carry that.
        return (true && ... && Arg<A>::Is(L, first + offsets[I]));
    }(std::index_sequence_for<A...>{});
}

template <class Tuple>
struct TupleArgs;
template <class... A>
struct TupleArgs<std::tuple<A...>> {
    static constexpr int kMax = MaxLuaArgs<A...>();
    static constexpr int kMin = MinLuaArgs<A...>();
};

template <class Tuple>
struct DropFirst;
template <class First, class... Rest>
struct DropFirst<std::tuple<First, Rest...>> {
    using Type = std::tuple<Rest...>;
    using Head = First;
};

// ---- callables ----------------------------------------------------------

// A function whose every parameter comes from Lua (statics, constructors,
// or a lambda whose first parameter is the object).
template <class F>
class FunctionCallable final : public Callable {
public:
    using Traits = FnTraits<F>;
    using Args = typename Traits::Args;
    // For a method the object is already the first parameter of F, so the counts include it and,
    // unlike in MemberCallable, nothing is added.
    explicit FunctionCallable(F f, std::string callName, bool method = false) : f_(std::move(f)) {
        name = std::move(callName);
        isMethod = method;
        minArgs = TupleArgs<Args>::kMin;
        maxArgs = TupleArgs<Args>::kMax;
    }
    int Invoke(lua_State* L) override {
        return InvokeWithArgs(L, 1, [this](auto&&... a) -> decltype(auto) { return std::invoke(f_, std::forward<decltype(a)>(a)...); },
                              static_cast<Args*>(nullptr));
    }
    bool Accepts(lua_State* L) const override { return AcceptsArgs(L, 1, static_cast<Args*>(nullptr)); }

private:
    F f_;
};

// A member function of T called with the object as argument 1.
template <class T, class F>
class MemberCallable final : public Callable {
public:
    using Args = typename FnTraits<F>::Args;
    MemberCallable(F f, std::string callName) : f_(f) {
        name = std::move(callName);
        isMethod = true;
        // The object takes one Lua argument that Args does not list: a member function with two
        // required parameters has a minArgs of 3.
        minArgs = 1 + TupleArgs<Args>::kMin;
        maxArgs = 1 + TupleArgs<Args>::kMax;
    }
    int Invoke(lua_State* L) override {
        // The object is checked before the other arguments are converted, so a wrong self is
        // reported first.
        T& self = CheckReference<T>(L, 1);
        return InvokeWithArgs(L, 2, [this, &self](auto&&... a) -> decltype(auto) { return (self.*f_)(std::forward<decltype(a)>(a)...); },
                              static_cast<Args*>(nullptr));
    }
    bool Accepts(lua_State* L) const override {
        return IsObject(L, 1, typeid(T)) && AcceptsArgs(L, 2, static_cast<Args*>(nullptr));
    }

private:
    F f_;
};

// A data member of T: getter (self) or setter (self, value).
template <class T, class V>
class FieldCallable final : public Callable {
public:
    FieldCallable(V T::*field, std::string callName, bool setter) : field_(field), setter_(setter) {
        name = std::move(callName);
        isMethod = true;
        // The counts include the object: a getter takes it alone, a setter takes it and the value.
        minArgs = maxArgs = setter ? 2 : 1;
    }
    int Invoke(lua_State* L) override {
        T& self = CheckReference<T>(L, 1);
        if (setter_) {
            // Decided at compile time because an assignment to a const member would not compile; a
            // setter made for such a field raises the error when it is called.
            if constexpr (std::is_const_v<V>) {
                throw ArgError(2, "'" + name + "' is read-only");
            } else {
                self.*field_ = Arg<V>::Check(L, 2);
            }
            return 0;
        }
        PushResult<V&>(L, self.*field_);
        return 1;
    }
    // Tests the object alone; a setter's value is first checked when Invoke converts it.
    bool Accepts(lua_State* L) const override { return IsObject(L, 1, typeid(T)); }

private:
    V T::*field_;
    bool setter_;
};

template <class F>
std::unique_ptr<Callable> MakeFunction(F f, std::string name, bool method = false) {
    // A plain function is kept as a pointer; a lambda or other function object is moved into the
    // callable together with what it captured.
    if constexpr (std::is_function_v<std::remove_pointer_t<F>>) {
        return std::make_unique<FunctionCallable<std::remove_pointer_t<F>*>>(f, std::move(name), method);
    } else {
        return std::make_unique<FunctionCallable<F>>(std::move(f), std::move(name), method);
    }
}

// A method of T: a member function pointer, or a callable whose first
// parameter is the object (T&, const T&, T*).
template <class T, class F>
std::unique_ptr<Callable> MakeMethod(F f, std::string name) {
    if constexpr (std::is_member_function_pointer_v<F>) {
        return std::make_unique<MemberCallable<T, F>>(f, std::move(name));
    } else {
        // The true marks it as a method, although all its parameters, the object among them, are
        // read from index 1 as for a free function.
        return MakeFunction(std::move(f), std::move(name), true);
    }
}

template <class R, class... A>
void Convert<std::function<R(A...)>>::Push(lua_State* L, const std::function<R(A...)>& f) {
    // An empty std::function becomes nil, which a script can test for; wrapped, it would throw
    // when called.
    if (!f) {
        lua_pushnil(L);
        return;
    }
    PushOwnedCallable(L, std::make_unique<FunctionCallable<std::function<R(A...)>>>(f, "callback"));
}

}  // namespace bindings
