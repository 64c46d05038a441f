#pragma once
// Frame-stepped routines as C++20 coroutines.
//
//   Routine<int> Child() { co_await NextFrame{}; co_return 42; }
//   Routine<> Parent() {
//       co_await WaitSeconds{1.5};
//       int v = co_await Child();           // runs the child to its end
//       co_await job;                       // any Pollable: resumes the frame after it is done
//   }
//   behaviour->StartRoutine(Parent());
//
// A routine runs synchronously until its first wait. The scheduler
// (RoutineRunner, owned by the World) asks each waiting routine once per frame
// whether it may go on. Nested routines share their root's state: only the
// innermost one (the leaf) is ever waiting.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/core/Pollable.h"

namespace engine {

class RoutineRunner;
struct RoutineState;

namespace detail {

struct PromiseBase {
    RoutineState* state = nullptr;   // the root's scheduler entry
    std::coroutine_handle<> parent;  // the routine awaiting this one, if nested
    std::exception_ptr exception;
};

template <class T>
struct PromiseValue : PromiseBase {
    std::optional<T> value;
    template <class U>
    void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
};

template <>
struct PromiseValue<void> : PromiseBase {
    void return_void() {}
};

template <class U>
struct IsPollablePtr : std::false_type {};
template <class U>
struct IsPollablePtr<std::shared_ptr<U>> : std::is_base_of<Pollable, U> {};

}  // namespace detail

enum class WaitKind { None, NextFrame, Seconds, Until, EndOfFrame, Pollable };

// One started (root) routine and what its leaf waits for.
struct RoutineState {
    RoutineRunner* runner = nullptr;
    std::uint64_t id = 0;
    std::coroutine_handle<> leaf;
    std::coroutine_handle<> root;
    WaitKind wait = WaitKind::None;
    std::int64_t waitFrame = 0;  // frame in which the wait began
    double until = 0;
    std::function<bool()> predicate;
    std::shared_ptr<const Pollable> pollable;  // keeps a shared handle alive while waited on
    const Pollable* pollableRaw = nullptr;
    bool done = false;
    bool stopRequested = false;

    void Wait(std::coroutine_handle<> h, WaitKind kind);
};

// Suspension points a routine can await.
struct NextFrame {};
struct EndOfFrame {};
struct WaitSeconds {
    double seconds = 0;
};
struct WaitUntil {
    std::function<bool()> predicate;
};

namespace detail {

template <class Derived>
struct WaitAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};

template <class P>
RoutineState& StateOf(std::coroutine_handle<P> h) {
    static_assert(std::is_base_of_v<PromiseBase, P>, "only routines can await routine waits");
    return *h.promise().state;
}

struct NextFrameAwaiter : WaitAwaiter<NextFrameAwaiter> {
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) { StateOf(h).Wait(h, WaitKind::NextFrame); }
};
struct EndOfFrameAwaiter : WaitAwaiter<EndOfFrameAwaiter> {
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) { StateOf(h).Wait(h, WaitKind::EndOfFrame); }
};
struct SecondsAwaiter : WaitAwaiter<SecondsAwaiter> {
    double seconds;
    template <class P>
    void await_suspend(std::coroutine_handle<P> h);
};
struct UntilAwaiter {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto& s = StateOf(h);
        s.predicate = std::move(predicate);
        s.Wait(h, WaitKind::Until);
    }
    void await_resume() const noexcept {}
};
struct PollableAwaiter {
    std::shared_ptr<const Pollable> owned;
    const Pollable* raw;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto& s = StateOf(h);
        s.pollable = std::move(owned);
        s.pollableRaw = raw;
        s.Wait(h, WaitKind::Pollable);
    }
    void await_resume() const noexcept {}
};

double NowOf(const RoutineState& s);

template <class P>
void SecondsAwaiter::await_suspend(std::coroutine_handle<P> h) {
    auto& s = StateOf(h);
    s.until = NowOf(s) + seconds;
    s.Wait(h, WaitKind::Seconds);
}

}  // namespace detail

template <class T = void>
class [[nodiscard]] Routine {
public:
    struct promise_type : detail::PromiseValue<T> {
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.parent) {
                    if (p.state) p.state->leaf = p.parent;
                    return p.parent;
                }
                if (p.state) p.state->done = true;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { this->exception = std::current_exception(); }

        detail::NextFrameAwaiter await_transform(NextFrame) { return {}; }
        detail::EndOfFrameAwaiter await_transform(EndOfFrame) { return {}; }
        detail::SecondsAwaiter await_transform(WaitSeconds w) { return {{}, w.seconds}; }
        detail::UntilAwaiter await_transform(WaitUntil w) { return {std::move(w.predicate)}; }
        template <class U>
            requires detail::IsPollablePtr<std::remove_cvref_t<U>>::value
        detail::PollableAwaiter await_transform(U&& u) {
            const Pollable* raw = u.get();
            return detail::PollableAwaiter{std::shared_ptr<const Pollable>(u), raw};
        }
        template <class U>
            requires std::is_base_of_v<Pollable, std::remove_cvref_t<U>>
        detail::PollableAwaiter await_transform(U&& u) {
            return detail::PollableAwaiter{nullptr, &u};
        }
        // Nested routines are awaited through a small awaiter, so the routine
        // itself (which owns its frame) is never copied or moved.
        template <class X>
        typename Routine<X>::Awaiter await_transform(Routine<X>& r) { return {&r}; }
        template <class X>
        typename Routine<X>::Awaiter await_transform(Routine<X>&& r) { return {&r}; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(h_); }
    bool Done() const { return !h_ || h_.done(); }
    Handle GetHandle() const { return h_; }
    std::exception_ptr Error() const { return h_ ? h_.promise().exception : nullptr; }

    // Awaiting a routine from another routine runs it to its end; its result
    // (or its exception) comes back to the caller.
    struct Awaiter {
        Routine* routine;
        bool await_ready() const noexcept { return routine->Done(); }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) {
            static_assert(std::is_base_of_v<detail::PromiseBase, P>, "routines are awaited from routines");
            auto& p = routine->h_.promise();
            p.parent = parent;
            p.state = parent.promise().state;
            return routine->h_;
        }
        T await_resume() {
            auto h = routine->h_;
            if (!h) {
                if constexpr (std::is_void_v<T>) return;
                else throw std::logic_error("awaited an empty routine");
            }
            if (h.promise().exception) std::rethrow_exception(h.promise().exception);
            if constexpr (!std::is_void_v<T>) return std::move(*h.promise().value);
        }
    };

    // The value a finished routine ended with (its last yielded value).
    template <class U = T>
        requires(!std::is_void_v<U>)
    const std::optional<U>& Result() const { return h_.promise().value; }

private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_{};
};

}  // namespace engine
