#pragma once
// Calls host callbacks (set by scripts) on life-cycle, trigger and visibility
// notifications of its object. Get() finds or adds the one listener of an object.
#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Collider.h"
#include "engine/core/TriggerReceiver.h"
#include "engine/core/VisibilityReceiver.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

class LifecycleListener : public engine::Behaviour, public engine::TriggerReceiver, public engine::VisibilityReceiver {
public:
    std::string_view TypeName() const override { return "LifecycleListener"; }
    using ActionEvent = std::function<void()>;
    using ActionEventCollider = std::function<void(engine::Collider*)>;

    ActionEvent onAwake, onEnable, onStart, onBecameInvisible, onBecameVisible;
    ActionEventCollider onTriggerEnter, onTriggerExit;
    ActionEvent onDisable, onDestroy;

    // The object's listener, added when it has none; null for null.
    static LifecycleListener* Get(engine::SceneObject* go);
    static LifecycleListener* Get(engine::Transform* trans);

    void OnCreate() override { Fire(onAwake); }
    void OnEnable() override { Fire(onEnable); }
    void OnStart() override { Fire(onStart); }
    void OnDisable() override { Fire(onDisable); }
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override {
        if (onTriggerEnter) onTriggerEnter(&other);
    }
    void OnTriggerExit(engine::Collider& other) override {
        if (onTriggerExit) onTriggerExit(&other);
    }
    void OnBecameVisible() override { Fire(onBecameVisible); }
    void OnBecameInvisible() override { Fire(onBecameInvisible); }

private:
    static void Fire(const ActionEvent& c) {
        if (c) c();
    }
};
