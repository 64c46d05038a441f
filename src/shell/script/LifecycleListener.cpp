/*
 * Hands out an object's listener and lets go of its callbacks when the component is destroyed.
 */
#include "shell/script/LifecycleListener.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

LifecycleListener* LifecycleListener::Get(engine::SceneObject* go) {
    if (!go) return nullptr;
    // Returning the listener already there keeps the callbacks set on it earlier.
    if (auto* existing = go->GetComponent<LifecycleListener>()) return existing;
    return go->AddComponent<LifecycleListener>();
}

LifecycleListener* LifecycleListener::Get(engine::Transform* trans) {
    return trans ? Get(trans->GetSceneObject()) : nullptr;
}

void LifecycleListener::OnDestroy() {
    // The local keeps the final callback callable after the other slots are emptied, and drops it
    // on return.
    ActionEvent last = std::move(onDestroy);
    onAwake = onEnable = onStart = onBecameInvisible = onBecameVisible = onDisable = nullptr;
    onTriggerEnter = onTriggerExit = nullptr;
    Fire(last);
}
