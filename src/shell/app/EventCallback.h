#pragma once
// A listener of the event hub. Two callbacks are the same listener when they
// share an identity: copies of one host callback, or one script function.
#include <any>
#include <functional>
#include <memory>

class EventCallback {
public:
    using Fn = std::function<void(const std::any&)>;

    EventCallback() = default;
    // A host callback; its copies are the same listener.
    explicit EventCallback(Fn fn) : fn_(std::make_shared<Fn>(std::move(fn))), identity_(fn_.get()) {}
    // A callback whose identity is given (a script function's address).
    EventCallback(Fn fn, const void* identity) : fn_(std::make_shared<Fn>(std::move(fn))), identity_(identity) {}

    void operator()(const std::any& param) const {
        if (fn_ && *fn_) (*fn_)(param);
    }
    explicit operator bool() const { return fn_ && *fn_; }
    bool operator==(const EventCallback& other) const { return identity_ == other.identity_; }

private:
    std::shared_ptr<Fn> fn_;
    const void* identity_ = nullptr;
};
