#pragma once
// The settings keys the client itself reads, gathered from the subsystems
// that read them, so a command-line override can be checked against them:
// an unknown key would otherwise be accepted and silently do nothing.
#include <string>
#include <string_view>
#include <vector>

class SettingKeys {
public:
    // Sorted, each once.
    static std::vector<std::string> Known();
    // A key of a family read by prefix ("facebook.login").
    static bool InFamily(std::string_view key);
    // The known key closest to `key` (a different letter case, or up to two
    // edits away); empty when none is that close.
    static std::string Closest(std::string_view key, const std::vector<std::string>& known);
};
