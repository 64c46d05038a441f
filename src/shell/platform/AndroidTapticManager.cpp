/*
 * Triggers haptic feedback by calling performHapticFeedback on the player's view through the Java
 * bridge. The first call looks up the feedback constant and the view; later calls reuse both until
 * Reset.
 */
#include "shell/platform/AndroidTapticManager.h"

#include "engine/platform/JavaBridge.h"
#include "shell/platform/PlatformServices.h"
#include "shell/platform/PlatformUtilsSharp.h"

std::unique_ptr<AndroidTapticManager::HapticFeedbackManager> AndroidTapticManager::mHapticFeedbackManager;

// The view is reached through the activity current at construction, so a later activity's view is
// picked up only after Reset.
AndroidTapticManager::HapticFeedbackManager::HapticFeedbackManager(engine::JavaBridge& java)
    : HapticFeedbackConstantsKey(java.GetStatic<std::int32_t>(ConstantsClass, ConstantName)),
      playerView(java.Get<engine::JavaObject>(
          java.GetStatic<engine::JavaObject>(PlatformUtilsSharp::PlayerActivityClass, "currentActivity"),
          PlayerViewField)) {}

bool AndroidTapticManager::HapticFeedbackManager::Execute(engine::JavaBridge& java) const {
    // Passes on Java's own result, false when no feedback was performed.
    return java.Call<bool>(playerView, "performHapticFeedback", HapticFeedbackConstantsKey);
}

bool AndroidTapticManager::HapticFeedback() {
    engine::JavaBridge& java = PlatformServices::Current().Java();
    if (!mHapticFeedbackManager) mHapticFeedbackManager = std::make_unique<HapticFeedbackManager>(java);
    return mHapticFeedbackManager->Execute(java);
}

void AndroidTapticManager::Reset() { mHapticFeedbackManager.reset(); }
