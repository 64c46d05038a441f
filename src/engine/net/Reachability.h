#pragma once
// What kind of network the device is on. A desktop has no radio to ask, so
// the answer is the setting "network" ("wifi", "mobile" or "none"; the
// player's --net flag sets it), read on every call so it can change while
// running. Without the setting the device is on a local-area network.
#include <optional>
#include <string_view>

namespace engine {

class Settings;

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

class Reachability {
public:
    static constexpr std::string_view kSettingKey = "network";

    // From the current environment's settings (local-area network when there is none).
    static NetworkReachability Current();
    static NetworkReachability FromSettings(const Settings& settings);
    // "wifi" / "lan", "mobile" / "carrier", "none"; nothing for any other text.
    static std::optional<NetworkReachability> Parse(std::string_view text);
    static std::string_view Name(NetworkReachability value);
};

}  // namespace engine
