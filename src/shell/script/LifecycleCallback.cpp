#include "shell/script/LifecycleCallback.h"

void LifecycleCallback::OnDestroy() {
    // Copied out first: the callbacks (and what they hold of the scripts) go with the component.
    Callback last = std::move(onDestroy);
    onAwake = onEnable = onStart = onUpdate = onLateUpdate = onDisable = nullptr;
    Fire(last);
}
