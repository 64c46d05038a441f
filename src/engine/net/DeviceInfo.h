#pragma once
// The device's unique identifier as a platform would report it: 32 lower-case
// hexadecimal digits derived from this machine's id and the installation's
// data folder, so it is stable across runs, differs between installations
// and carries no personal detail. The setting "deviceId" replaces it.
#include <string>
#include <string_view>

namespace engine {

class DeviceInfo {
public:
    static constexpr std::string_view kSettingKey = "deviceId";

    // Never empty.
    static std::string UniqueIdentifier();
    // The derivation itself, from a machine id and an installation folder.
    static std::string Derive(std::string_view machineId, std::string_view installation);
    // /etc/machine-id (or the D-Bus copy), else the host id; never empty.
    static std::string MachineId();
};

}  // namespace engine
