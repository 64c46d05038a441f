/*
 * Finds and edits the cells of a map by linear search over dataList, comparing x, y and z. Null
 * entries are skipped by the searches, and an absent list counts as having no cells until AddData
 * creates one. The log lines show only x and y, so cells that differ in z look alike there.
 */
#include "shell/map/GameMapData.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace TileMapEditor {
namespace {

std::string XY(Vector3Int p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

}  // namespace

std::shared_ptr<GameTileData> GameMapData::GetTileData(Vector3Int ipos) const {
    if (!dataList) return nullptr;
    for (const auto& cell : *dataList)
        if (cell && cell->ipos == ipos) return cell;
    return nullptr;
}

void GameMapData::AddData(std::shared_ptr<GameTileData> data) {
    if (!data) return;
    if (!dataList) dataList = NewList<std::shared_ptr<GameTileData>>();
    for (auto& cell : *dataList)
        if (cell && cell->ipos == data->ipos) {
            // Assigning into the slot keeps the cell's place in the list.
            cell = std::move(data);
            return;
        }
    // Logged before the push, because `data` is null once it has been moved from.
    engine::Log::Info("添加位置：" + XY(data->ipos));
    dataList->push_back(std::move(data));
}

void GameMapData::UpdateData(std::shared_ptr<GameTileData> data) {
    if (!data || !dataList) return;
    for (auto& cell : *dataList)
        if (cell && cell->ipos == data->ipos) {
            engine::Log::Info("替换位置：" + XY(data->ipos));
            cell = std::move(data);
            return;
        }
}

void GameMapData::ClearData(Vector3Int ipos) {
    if (!dataList) return;
    auto it = std::find_if(dataList->begin(), dataList->end(), [&](const auto& c) { return c && c->ipos == ipos; });
    if (it == dataList->end()) return;
    engine::Log::Info("删除位置：" + XY(ipos));
    dataList->erase(it);
}

void GameMapData::Dump() const {
    std::size_t count = 0;
    if (dataList)
        for (const auto& cell : *dataList) {
            if (cell) engine::Log::Info("数据单元：" + XY(cell->ipos));
            // Null entries are counted too, so the total can exceed the number of cells listed.
            ++count;
        }
    engine::Log::Info("数据总条数：" + std::to_string(count));
}

}  // namespace TileMapEditor
