#pragma once
// The answer of the messaging SDK's dependency check; 0 means all available.
#include <string_view>

enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};

std::string_view DependencyStatusName(DependencyStatus status);
// The status of that name; false when there is none.
bool ParseDependencyStatus(std::string_view name, DependencyStatus& out);
