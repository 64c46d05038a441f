#pragma once
// The map settings of the map editor's scene, filled from a map asset.
#include <cstdint>

#include "engine/core/Component.h"

namespace TileMapEditor {
class GameMapData;
}

class MapInfo : public engine::Component {
public:
    std::string_view TypeName() const override { return "MapInfo"; }

    std::int32_t mapId = 0;
    std::int32_t type = 0;
    std::int32_t startId = 0;
    std::int32_t mapNameId = 0;
    std::int32_t mapInfoId = 0;
    std::int32_t unlockBarrierId = 0;
    std::int32_t boxCount = 0;
    std::int32_t bigBoxCount = 0;
    std::int32_t preMapId = 0;
    bool haveFog = false;
    bool haveSpecialSightRule = false;
    std::int32_t unFogObjId = 0;
    std::int32_t startDir = 0;
    bool moveOnIce = false;
    bool passByEventCount = false;

    // Copies the map's settings; mapId, type and startId stay as they are.
    void LoadFormMapData(const TileMapEditor::GameMapData& gmd);
};
