#pragma once
// The table of every bundle of a package: name, content hash and direct
// dependencies. Stored as the asset "AssetBundleManifest" of the bundle "data".
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"

namespace engine {

class AssetBundleManifest : public Asset {
public:
    static constexpr AssetType kType = AssetType::Manifest;
    static constexpr std::string_view kAssetName = "AssetBundleManifest";
    static constexpr std::string_view kBundleName = "data";

    struct Entry {
        std::string hash;                       // 32 lower-case hex digits of the bundle file's MD5
        std::vector<std::string> dependencies;  // direct dependencies, in order
    };

    AssetBundleManifest();
    explicit AssetBundleManifest(std::map<std::string, Entry, std::less<>> bundles);
    std::string_view TypeName() const override { return "AssetBundleManifest"; }

    // Bundle names in name order.
    std::vector<std::string> GetAllAssetBundles() const;
    // Empty for an unknown bundle. Names are matched as written (the packer
    // writes lower-case names).
    std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
    // Every bundle reachable from `bundle`, dependencies before dependents,
    // each once; cycles are cut.
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
    // Empty for an unknown bundle.
    std::string GetAssetBundleHash(std::string_view bundle) const;
    const std::map<std::string, Entry, std::less<>>& Bundles() const { return bundles_; }

    // {"bundles": {"ui/a.unity3d": {"hash": "...", "dependencies": [...]}}}
    nlohmann::json ToJson() const;
    // Throws std::invalid_argument "<json path>: reason".
    static std::shared_ptr<AssetBundleManifest> FromJson(const nlohmann::json& json);
    static std::shared_ptr<AssetBundleManifest> Decode(std::span<const std::uint8_t> bytes);

protected:
    void ReleasePayload() override;

private:
    std::map<std::string, Entry, std::less<>> bundles_;
};

}  // namespace engine
