#pragma once
// A move-only callable wrapper, so that work items may own move-only state
// (buffers, unique_ptrs) that std::function would refuse.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

template <class Signature>
class UniqueFunction;

template <class R, class... Args>
class UniqueFunction<R(Args...)> {
public:
    UniqueFunction() = default;

    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, UniqueFunction> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    UniqueFunction(F&& f) : impl_(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f))) {}

    explicit operator bool() const { return impl_ != nullptr; }
    R operator()(Args... args) { return impl_->Call(std::forward<Args>(args)...); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual R Call(Args... args) = 0;
    };
    template <class F>
    struct Impl final : Base {
        explicit Impl(F&& f) : fn(std::move(f)) {}
        explicit Impl(const F& f) : fn(f) {}
        R Call(Args... args) override { return std::invoke(fn, std::forward<Args>(args)...); }
        F fn;
    };
    std::unique_ptr<Base> impl_;
};
