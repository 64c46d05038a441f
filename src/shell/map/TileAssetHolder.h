#pragma once
// Holds the tile asset a map's scene draws its cells with; scripts read and
// write it. Until the engine has tile assets it holds any asset.
#include <memory>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"

namespace TileMapEditor {

class TileAssetHolder : public engine::Component {
public:
    std::string_view TypeName() const override { return "TileAssetHolder"; }

    std::shared_ptr<engine::Asset> tileAsset;
};

}  // namespace TileMapEditor
