/*
 * Reacts to exits alone; entries do nothing.
 */
#include "shell/script/ColliderLeaveTrigger.h"

#include "engine/core/Collider.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

void ColliderLeaveTrigger::OnTriggerEnter(engine::Collider&) {}

void ColliderLeaveTrigger::OnTriggerExit(engine::Collider& other) {
    // Logged before the callback, so the line is written even if the callback throws.
    engine::Log::Info("OnTriggerLeave: " + other.GetSceneObject()->Name());
    if (callback) callback();
}
