#pragma once
// Logs a collider leaving this object's trigger volume, then calls the
// script's callback.
#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/TriggerReceiver.h"

class ColliderLeaveTrigger : public engine::Behaviour, public engine::TriggerReceiver {
public:
    std::string_view TypeName() const override { return "ColliderLeaveTrigger"; }
    std::function<void()> callback;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnDestroy() override { callback = nullptr; }
};
