/*
 * Answers which network the device is on by reading one setting of the current environment afresh
 * at each call. A missing environment, a missing setting and an unknown text all count as a
 * local-area network, so HttpRequest::Send is held back just by an explicit "none".
 */
#include "engine/net/Reachability.h"

#include "engine/core/Log.h"
#include "engine/io/Environment.h"
#include "engine/io/Settings.h"

namespace engine {

// The match is exact and case-sensitive: "WiFi" gives nullopt, which FromSettings turns into a
// warning and the default.
std::optional<NetworkReachability> Reachability::Parse(std::string_view text) {
    if (text == "wifi" || text == "lan") return NetworkReachability::ReachableViaLocalAreaNetwork;
    if (text == "mobile" || text == "carrier") return NetworkReachability::ReachableViaCarrierDataNetwork;
    if (text == "none") return NetworkReachability::NotReachable;
    return std::nullopt;
}

// Gives one spelling per value, so "lan" parsed and named again becomes "wifi".
std::string_view Reachability::Name(NetworkReachability value) {
    switch (value) {
        case NetworkReachability::NotReachable: return "none";
        case NetworkReachability::ReachableViaCarrierDataNetwork: return "mobile";
        case NetworkReachability::ReachableViaLocalAreaNetwork: return "wifi";
    }
    // Reached only by a value outside the enumerators.
    return "wifi";
}

NetworkReachability Reachability::FromSettings(const Settings& settings) {
    if (!settings.Has(kSettingKey)) return NetworkReachability::ReachableViaLocalAreaNetwork;
    const std::string text = settings.GetString(kSettingKey);
    if (auto parsed = Parse(text)) return *parsed;
    Log::Warning("setting network: expected wifi, mobile or none, got \"" + text + "\"; using wifi");
    return NetworkReachability::ReachableViaLocalAreaNetwork;
}

NetworkReachability Reachability::Current() {
    if (!Environment::HasCurrent()) return NetworkReachability::ReachableViaLocalAreaNetwork;
    return FromSettings(Environment::Current().GetSettings());
}

}  // namespace engine
