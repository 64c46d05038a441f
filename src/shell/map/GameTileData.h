#pragma once
// One cell of a map. Its grid coordinates are its key within the map.
#include <cstdint>

#include "engine/core/Math.h"
#include "shell/map/GridVector.h"
#include "shell/map/MapEnums.h"

namespace TileMapEditor {

class GameTileData {
public:
    using TileType = TileMapEditor::TileType;

    std::int32_t id = 0;
    engine::Vector3 pos{};
    Vector3Int ipos{};
    bool canPass = true;
    std::int32_t tileType = 0;  // a TileType value
    std::int32_t tag = 0;
    std::int32_t assetIndex = 1;
};

}  // namespace TileMapEditor
