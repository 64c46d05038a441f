/*
 * Records configuration and events in memory, one instance per world, obtained through Of. InitSDK
 * has to come before StartSDK, which otherwise warns and changes nothing.
 */
#include "shell/platform/AttributionSdk.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

AttributionSdk& AttributionSdk::Of(engine::World& world) { return world.Service<AttributionSdk>(); }

void AttributionSdk::InitSDK(std::string devKey, std::string appId) {
    devKey_ = std::move(devKey);
    appId_ = std::move(appId);
    initialised_ = true;
    // Usual on a desktop and in development packages: information, not a warning.
    if (devKey_.empty()) engine::Log::Info("attribution: no developer key configured");
}

void AttributionSdk::StartSDK() {
    if (!initialised_) {
        engine::Log::Warning("attribution: started before it was initialised");
        return;
    }
    started_ = true;
    // The debug flag is read only at this moment, so SetIsDebug must come before StartSDK for this
    // line to appear.
    if (debug_) engine::Log::Info("attribution: started for app id " + appId_);
}

// Events are kept in sending order, whether or not the SDK was initialised or started.
void AttributionSdk::SendEvent(std::string name, std::map<std::string, std::string> values) {
    events_.push_back({std::move(name), std::move(values)});
}
