#pragma once
// A named counter of a map, set off by triggers and tested by rule checks.
#include <cstdint>
#include <string>

namespace TileMapEditor {

class EventCount {
public:
    std::int32_t mapId = 0;
    std::int32_t id = 0;
    std::string name;
    std::int32_t value = 0;
};

}  // namespace TileMapEditor
