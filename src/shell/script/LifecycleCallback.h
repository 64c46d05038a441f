/*
 * Forwards engine life-cycle notifications to std::function slots of matching purpose, all through
 * Fire. OnDestroy is defined out of line because it also empties the slots.
 */
#pragma once
// Calls host callbacks (set by scripts) on each life-cycle notification.
#include <functional>

#include "engine/core/Behaviour.h"

class LifecycleCallback : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "LifecycleCallback"; }
    using Callback = std::function<void()>;

    Callback onAwake, onEnable, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;

    void OnCreate() override { Fire(onAwake); }
    void OnEnable() override { Fire(onEnable); }
    void OnStart() override { Fire(onStart); }
    void OnFrame() override { Fire(onUpdate); }
    void OnAfterFrame() override { Fire(onLateUpdate); }
    void OnDisable() override { Fire(onDisable); }
    void OnDestroy() override;

private:
    // Calling an empty std::function throws std::bad_function_call, so the test lets scripts fill
    // just the slots they need.
    static void Fire(const Callback& c) {
        if (c) c();
    }
};
