#pragma once
// A battle map: its settings, cells, placed objects, triggers and counters.
// Cells are keyed by their grid coordinates (all three compared); the edit
// operations log what they change.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "shell/map/AssetRef.h"
#include "shell/map/EventCount.h"
#include "shell/map/GameObjDataObject.h"
#include "shell/map/GameTileData.h"
#include "shell/map/GridVector.h"
#include "shell/map/TriggerEffect.h"
#include "shell/map/TriggerEffectData.h"

namespace TileMapEditor {

class GameMapData : public engine::Asset {
public:
    static constexpr std::string_view kDefaultName = "New GameMapData";
    explicit GameMapData(std::string name = std::string(kDefaultName))
        : Asset(std::move(name), engine::AssetType::Typed) {}
    std::string_view TypeName() const override { return "GameMapData"; }

    std::string mapName;
    std::int32_t mapId = 0;
    std::int32_t mapNameId = 0;
    std::int32_t mapInfoId = 0;
    std::int32_t unlockBarrierId = 0;
    std::int32_t boxCount = 0;
    std::int32_t bigBoxCount = 0;
    std::int32_t preMapId = 0;
    std::int32_t type = 0;  // 1 secret realm, 2 maze
    bool haveFog = false;
    bool haveSpecialSightRule = false;
    std::int32_t unFogObjId = 0;
    bool moveOnIce = false;
    bool passByEventCount = false;
    Vector2Int startPos{};
    std::int32_t startDir = 1;
    OptionalList<std::shared_ptr<GameTileData>> dataList = NewList<std::shared_ptr<GameTileData>>();
    OptionalList<std::shared_ptr<GameObjDataObject>> objList = NewList<std::shared_ptr<GameObjDataObject>>();
    OptionalList<AssetRef<TriggerEffect>> eventList = NewList<AssetRef<TriggerEffect>>();
    OptionalList<std::shared_ptr<TriggerEffectData>> eventListData = NewList<std::shared_ptr<TriggerEffectData>>();
    OptionalList<std::shared_ptr<EventCount>> eventCountList = NewList<std::shared_ptr<EventCount>>();

    // The first cell at `ipos`, or null.
    std::shared_ptr<GameTileData> GetTileData(Vector3Int ipos) const;
    // Replaces the cell at the same position in place (silently), or appends
    // it and logs "添加位置：x,y".
    void AddData(std::shared_ptr<GameTileData> data);
    // Replaces the cell at the same position and logs "替换位置：x,y"; no cell there: nothing.
    void UpdateData(std::shared_ptr<GameTileData> data);
    // Logs "删除位置：x,y" and removes the first cell at `ipos`; no cell there: nothing.
    void ClearData(Vector3Int ipos);
    // "数据单元：x,y" per cell in list order, then "数据总条数：" and the count.
    void Dump() const;
    // x and y against startPos; z is not compared.
    bool IsStartPos(Vector3Int pos) const { return pos.x == startPos.x && pos.y == startPos.y; }
};

}  // namespace TileMapEditor
