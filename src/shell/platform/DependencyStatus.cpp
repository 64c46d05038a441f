/*
 * Converts statuses to names and back through one table.
 */
#include "shell/platform/DependencyStatus.h"

#include <array>

namespace {
// Indexed by the enum's value, so the order here must match the enum's.
constexpr std::array<std::string_view, 8> kNames{
    "Available",          "UnavailableDisabled", "UnavailableInvalid",        "UnavailableMissing",
    "UnavailablePermission", "UnavailableUpdating", "UnavailableUpdaterequired", "UnavailableOther"};
}

std::string_view DependencyStatusName(DependencyStatus status) {
    // A negative value becomes a huge index and so also falls back to "UnavailableOther".
    auto i = static_cast<std::size_t>(status);
    return i < kNames.size() ? kNames[i] : "UnavailableOther";
}

// Matching is exact, including case; out is left untouched when nothing matches.
bool ParseDependencyStatus(std::string_view name, DependencyStatus& out) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) {
            out = static_cast<DependencyStatus>(i);
            return true;
        }
    return false;
}
