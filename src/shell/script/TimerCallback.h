#pragma once
// A host callback without arguments that timers can compare: copies of one
// callback are equal, two callbacks made separately are not, even from the
// same lambda. (std::function has no equality of its own.)
#include <functional>
#include <memory>

class TimerCallback {
public:
    TimerCallback() = default;
    TimerCallback(std::nullptr_t) {}
    template <class F>
        requires std::is_invocable_v<F&> && (!std::is_same_v<std::decay_t<F>, TimerCallback>)
    TimerCallback(F f) : fn_(std::make_shared<const std::function<void()>>(std::move(f))) {}

    void operator()() const {
        if (fn_ && *fn_) (*fn_)();
    }
    explicit operator bool() const { return fn_ && *fn_; }
    bool operator==(const TimerCallback& other) const { return fn_ == other.fn_; }
    bool operator==(std::nullptr_t) const { return !*this; }
    void Reset() { fn_.reset(); }

private:
    std::shared_ptr<const std::function<void()>> fn_;
};
