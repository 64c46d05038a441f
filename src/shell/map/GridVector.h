#pragma once
// Integer cell coordinates of a map grid.
#include <cstdint>

namespace TileMapEditor {

struct Vector2Int {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(Vector2Int, Vector2Int) = default;
};

struct Vector3Int {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    friend bool operator==(Vector3Int, Vector3Int) = default;
};

}  // namespace TileMapEditor
