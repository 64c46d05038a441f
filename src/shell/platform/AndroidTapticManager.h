#pragma once
// One haptic tick through the Android player view. The Java calls are not
// guarded: a Java exception (no such class on this platform) reaches the caller.
#include <memory>

#include "engine/platform/JavaObject.h"

namespace engine {
class JavaBridge;
}

class AndroidTapticManager {
public:
    static constexpr const char* ConstantsClass = "android.view.HapticFeedbackConstants";
    static constexpr const char* ConstantName = "VIRTUAL_KEY";
    // The engine activity's field holding its player view.
    static constexpr const char* PlayerViewField = "mPlayerView";

    // What the first tick reads once: the feedback constant and the player view.
    class HapticFeedbackManager {
    public:
        explicit HapticFeedbackManager(engine::JavaBridge& java);
        // "performHapticFeedback"(HapticFeedbackConstantsKey) on the view: true when performed.
        bool Execute(engine::JavaBridge& java) const;

        int HapticFeedbackConstantsKey = 0;
        engine::JavaObject playerView;
    };

    // Makes the holder on first use (nothing is kept after a failed one), then ticks.
    static bool HapticFeedback();
    static void Reset();

private:
    static std::unique_ptr<HapticFeedbackManager> mHapticFeedbackManager;
};
