/*
 * Turns a graph of map assets into records in two passes over the same field writers, then packs
 * them into a bundle. The first pass only finds out which assets are reached; the second writes
 * them again with final ids, since an asset's id depends on the names met before it. Both passes
 * rely on a type's Write naming the same assets each time.
 */
#include "shell/map/MapAssetWriter.h"

#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "engine/assets/AssetNames.h"
#include "engine/assets/BundleWriter.h"
#include "engine/core/Log.h"
#include "shell/map/MapTypes.h"

namespace TileMapEditor {
namespace {

// Throws when the asset's type has no map description, so one foreign asset anywhere in the graph
// stops the whole save.
const TypeDescription& DescriptionOf(const engine::Asset& asset) {
    const TypeDescription* d = MapTypes::Find(MapTypes::AssetTypeName(asset));
    if (!d) throw std::invalid_argument("\"" + asset.Name() + "\" (" + std::string(asset.TypeName()) + ") is not a map asset");
    return *d;
}

}  // namespace

std::vector<std::shared_ptr<engine::TypedAsset>> MapAssetWriter::ToRecords(
    const std::vector<std::shared_ptr<engine::Asset>>& roots) {
    // Walk: writing an asset's fields names every asset it refers to.
    std::vector<const engine::Asset*> order;
    std::set<const engine::Asset*> seen;
    std::deque<const engine::Asset*> queue;
    // Queues an asset once, which also ends reference cycles; null and destroyed assets are passed
    // over.
    auto visit = [&](const engine::Asset* a) {
        if (a && !a->IsDestroyed() && seen.insert(a).second) {
            order.push_back(a);
            queue.push_back(a);
        }
    };
    for (const auto& r : roots) visit(r.get());
    // The empty id is thrown away with the written record; here only the call matters.
    IdOfAsset collect = [&](const engine::Asset& a) {
        visit(&a);
        return std::string();
    };
    while (!queue.empty()) {
        const engine::Asset* a = queue.front();
        queue.pop_front();
        DescriptionOf(*a).Write(a, collect);
    }

    std::map<const engine::Asset*, std::string> ids;
    std::set<std::string> taken;  // lower case
    for (const engine::Asset* a : order) {
        std::string base = a->Name().empty() ? DescriptionOf(*a).defaultName : a->Name();
        std::string id = base;
        // Assets named Door, door, Door get "Door", "door 1", "Door 2": the third finds both
        // "door" and "door 1" taken.
        for (int n = 1; taken.contains(engine::AssetNames::ToLower(id)); ++n) id = base + " " + std::to_string(n);
        taken.insert(engine::AssetNames::ToLower(id));
        ids[a] = id;
    }
    IdOfAsset idOf = [&](const engine::Asset& a) { return ids.at(&a); };
    std::vector<std::shared_ptr<engine::TypedAsset>> out;
    for (const engine::Asset* a : order) {
        const TypeDescription& d = DescriptionOf(*a);
        out.push_back(std::make_shared<engine::TypedAsset>(ids.at(a), d.name, d.Write(a, idOf)));
    }
    return out;
}

bool MapAssetWriter::SaveBundleFile(const std::string& path, const std::vector<std::shared_ptr<engine::Asset>>& roots) {
    try {
        engine::BundleWriter writer;
        // The records are built before a folder is made, so a foreign asset leaves the disk
        // untouched.
        for (const auto& record : ToRecords(roots))
            writer.AddAsset(record->Name(), engine::AssetType::Typed, record->ToJson().dump(1));
        // A bare file name has an empty parent path and needs no folder.
        if (auto folder = std::filesystem::path(path).parent_path(); !folder.empty())
            std::filesystem::create_directories(folder);
        writer.WriteTo(path);
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error("Map assets not saved to " + path + ": " + e.what());
        return false;
    }
}

}  // namespace TileMapEditor
