#pragma once
// The boot's platform start-up: the messaging dependency check (push
// start-up only when everything is available), then sign-in registration
// (Apple, Google, Facebook) and attribution, whatever the check answered.
#include "engine/core/Routine.h"

class ChannelStartup {
public:
    ChannelStartup() = delete;

    // Settings holding the attribution developer key (secret) and the App Store id.
    static constexpr const char* AttributionKeySetting = "attributionDevKey";
    static constexpr const char* AppStoreIdSetting = "appStoreAppId";

    static engine::Routine<> ChannelDoStartup();
};
