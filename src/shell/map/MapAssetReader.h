#pragma once
// Builds map assets (GameMapData, Trigger, ...) from their typed records.
// References are asset ids, followed at once through the record's bundle and
// its loaded dependencies, so the whole map is in memory when Read returns.
// A reference to a missing asset, or to an asset of another type, reads as
// nothing and is logged as a warning. A record that does not fit its type
// yields nothing and one error line naming the asset and the field.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"
#include "engine/assets/TypedAsset.h"

namespace TileMapEditor {

class MapAssetReader {
public:
    // Finds the record with that asset id; null when there is none.
    using FindRecord = std::function<std::shared_ptr<engine::TypedAsset>(std::string_view id)>;

    // Through the record's own bundle and its dependencies.
    static std::shared_ptr<engine::Asset> Read(const std::shared_ptr<engine::TypedAsset>& record);
    static std::shared_ptr<engine::Asset> Read(const std::shared_ptr<engine::TypedAsset>& record, const FindRecord& find);

    template <class T>
    static std::shared_ptr<T> ReadAs(const std::shared_ptr<engine::TypedAsset>& record) {
        return std::dynamic_pointer_cast<T>(Read(record));
    }

    // Loads the bundle file, reads the asset `id` with everything it refers
    // to, and lets go of the bundle's bytes again. Null (logged) on failure.
    static std::shared_ptr<engine::Asset> LoadFromBundleFile(const std::string& path, const std::string& id);
};

}  // namespace TileMapEditor
