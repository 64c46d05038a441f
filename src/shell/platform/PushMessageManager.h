#pragma once
// The script-facing push service: keeps the device's registration token.
#include <optional>
#include <string>

class PushMessageManager {
public:
    PushMessageManager() = delete;

    // The last registration token; empty (null) until one arrives.
    static std::optional<std::string> Token;

    // Registers the token handler, then starts messaging. Called by the boot
    // only when the dependency check reported the SDK available.
    static void Init();
    static void Destroy();
    static void OnTokenReceived(const std::string& token);
};
