/*
 * Returns a configured identifier when the settings hold one, and otherwise hashes the machine's
 * id together with the data folder. Without a current Environment the folder part is empty, so a
 * call made before one exists can give a different result from a later call.
 */
#include "engine/net/DeviceInfo.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/io/Environment.h"

namespace engine {

namespace {

std::uint64_t Fnv1a(std::string_view text, std::uint64_t seed) {
    std::uint64_t h = seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string ReadFirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

std::string DeviceInfo::Derive(std::string_view machineId, std::string_view installation) {
    std::string input(machineId);
    // The separator keeps "ab" with "c" distinct from "a" with "bc".
    input += '\n';
    input += installation;
    // Two independent 64-bit halves; this is an identifier, not a secret.
    const std::uint64_t a = Fnv1a(input, 0xcbf29ce484222325ULL);
    const std::uint64_t b = Fnv1a(input, 0x84222325cbf29ce4ULL ^ a);
    // Two zero-padded groups of 16 digits and the terminator: the length is 32 whatever the hashes
    // are.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return text;
}

std::string DeviceInfo::MachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string id = ReadFirstLine(path);
        if (!id.empty()) return id;
    }
    // The unsigned cast keeps a negative host id from adding a minus sign.
    return "hostid-" + std::to_string(static_cast<unsigned long>(gethostid()));
}

std::string DeviceInfo::UniqueIdentifier() {
    std::string installation;
    if (Environment::HasCurrent()) {
        auto& env = Environment::Current();
        if (std::string id = env.GetSettings().GetString(kSettingKey); !id.empty()) return id;
        std::error_code ec;
        // The canonical form gives one identifier for one folder, whether it is reached by a
        // relative path or a symbolic link.
        const auto folder = std::filesystem::weakly_canonical(env.GetPaths().PersistentDataPath(), ec);
        installation = (ec ? env.GetPaths().PersistentDataPath() : folder).string();
    }
    return Derive(MachineId(), installation);
}

}  // namespace engine
