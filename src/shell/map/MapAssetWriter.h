#pragma once
// Writes map assets as typed records: the given assets and every asset they
// refer to, each once, in the order they are first met. Each gets the asset
// id of its name (the type's default name when it has none); names that
// clash, ignoring case, get " 1", " 2", ... in that order.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/TypedAsset.h"

namespace TileMapEditor {

class MapAssetWriter {
public:
    // One record per asset, named by its asset id. Throws
    // std::invalid_argument for an asset that is not a map asset.
    static std::vector<std::shared_ptr<engine::TypedAsset>> ToRecords(
        const std::vector<std::shared_ptr<engine::Asset>>& roots);
    // The records as one bundle file (written atomically; missing folders are
    // made). False, with one
    // error line naming the file and the reason, when it cannot be written.
    static bool SaveBundleFile(const std::string& path, const std::vector<std::shared_ptr<engine::Asset>>& roots);
};

}  // namespace TileMapEditor
