/*
 * Logs the name of the scene object whose collider entered, then runs the callback if one is set;
 * exits do nothing.
 */
#include "shell/script/ColliderEnterTrigger.h"

#include "engine/core/Collider.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

void ColliderEnterTrigger::OnTriggerEnter(engine::Collider& other) {
    engine::Log::Info("OnTriggerEnter: " + other.GetSceneObject()->Name());
    if (callback) callback();
}

void ColliderEnterTrigger::OnTriggerExit(engine::Collider&) {}
