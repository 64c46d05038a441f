#pragma once
// How assets and scenes are found by name: ignoring ASCII case, by the full
// stored name, its last path segment, or that segment without its extension.
#include <string>
#include <string_view>

namespace engine {

class AssetNames {
public:
    static std::string ToLower(std::string_view s);
    static bool EqualsIgnoreCase(std::string_view a, std::string_view b);
    // Whether `query` names the asset stored as `stored`.
    static bool Matches(std::string_view stored, std::string_view query);
    // "res/ui/loading.prefab" -> "loading".
    static std::string_view Stem(std::string_view stored);
};

}  // namespace engine
