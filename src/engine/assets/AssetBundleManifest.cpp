/*
 * Keeps a sorted table of bundles with their hashes and direct dependencies, answers queries on it
 * and converts it to and from JSON. Decode parses raw bytes and passes the result to FromJson,
 * which checks the shape of the values before the asset is built. The Get methods return copies,
 * so callers keep their results after ReleasePayload empties the table.
 */
#include "engine/assets/AssetBundleManifest.h"

#include <functional>
#include <set>
#include <stdexcept>

namespace engine {

AssetBundleManifest::AssetBundleManifest() : Asset(std::string(kAssetName), kType) {}

AssetBundleManifest::AssetBundleManifest(std::map<std::string, Entry, std::less<>> bundles)
    : Asset(std::string(kAssetName), kType), bundles_(std::move(bundles)) {}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    for (auto& [name, entry] : bundles_) out.push_back(name);
    return out;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
    auto it = bundles_.find(bundle);
    return it == bundles_.end() ? std::vector<std::string>{} : it->second.dependencies;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    std::vector<std::string> out;
    // Seeding with the starting bundle keeps it out of its own result when a cycle leads back to
    // it.
    std::set<std::string, std::less<>> seen{std::string(bundle)};
    std::function<void(std::string_view)> visit = [&](std::string_view name) {
        for (auto& dep : GetDirectDependencies(name)) {
            // Marked as seen before the descent, so a cycle ends here, and listed after it, so
            // what dep needs comes first. If a needs b and c, and b needs c, the walk from a gives
            // c, b. A dependency with no entry of its own is still listed.
            if (!seen.insert(dep).second) continue;
            visit(dep);
            out.push_back(dep);
        }
    };
    visit(bundle);
    return out;
}

std::string AssetBundleManifest::GetAssetBundleHash(std::string_view bundle) const {
    auto it = bundles_.find(bundle);
    return it == bundles_.end() ? std::string{} : it->second.hash;
}

nlohmann::json AssetBundleManifest::ToJson() const {
    nlohmann::json bundles = nlohmann::json::object();
    for (auto& [name, entry] : bundles_)
        bundles[name] = {{"hash", entry.hash}, {"dependencies", entry.dependencies}};
    return {{"bundles", bundles}};
}

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::FromJson(const nlohmann::json& json) {
    // contains has to pass before the lookup, since indexing a const json with a missing key is
    // undefined.
    if (!json.is_object() || !json.contains("bundles") || !json["bundles"].is_object())
        throw std::invalid_argument("$.bundles: expected an object");
    std::map<std::string, Entry, std::less<>> bundles;
    for (auto& [name, value] : json["bundles"].items()) {
        std::string at = "$.bundles[\"" + name + "\"]";
        if (!value.is_object()) throw std::invalid_argument(at + ": expected an object");
        // Both fields may be left out and then stay empty; present with another type, they are
        // errors.
        Entry e;
        if (auto h = value.find("hash"); h != value.end()) {
            if (!h->is_string()) throw std::invalid_argument(at + ".hash: expected a string");
            e.hash = h->get<std::string>();
        }
        if (auto d = value.find("dependencies"); d != value.end()) {
            if (!d->is_array()) throw std::invalid_argument(at + ".dependencies: expected an array");
            for (std::size_t i = 0; i < d->size(); ++i) {
                if (!(*d)[i].is_string())
                    throw std::invalid_argument(at + ".dependencies[" + std::to_string(i) + "]: expected a string");
                e.dependencies.push_back((*d)[i].get<std::string>());
            }
        }
        bundles.emplace(name, std::move(e));
    }
    return std::make_shared<AssetBundleManifest>(std::move(bundles));
}

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Decode(std::span<const std::uint8_t> bytes) {
    // The last argument turns parse exceptions off, so bad input comes back as a discarded value.
    auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded()) throw std::invalid_argument("manifest is not valid JSON");
    return FromJson(json);
}

void AssetBundleManifest::ReleasePayload() { bundles_.clear(); }

}  // namespace engine
