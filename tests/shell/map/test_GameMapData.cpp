// The map asset's cell edits, their log lines, and the start-cell test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/map/GameMapData.h"
#include "shell/map/MapInfo.h"
#include "testkit/LogCapture.h"

using namespace TileMapEditor;

namespace {

// Builds a fresh cell on each call, so cases never share one. The id plays no part in where the
// cell lies; it only tells the tests which cell survived.
std::shared_ptr<GameTileData> Cell(int x, int y, int z, int id) {
    auto c = std::make_shared<GameTileData>();
    c->ipos = {x, y, z};
    c->id = id;
    return c;
}

// Returns the messages in the order they were logged, and fails the test if one of them is not of
// type Info.
std::vector<std::string> Lines(const testkit::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& m : log.Entries()) {
        EXPECT_EQ(m.type, engine::LogType::Info) << m.message;
        out.push_back(m.message);
    }
    return out;
}

// Keeps list order, so a cell replaced in place can be told from one removed and appended: {9, 2}
// against {2, 9}.
std::vector<int> Ids(const GameMapData& map) {
    std::vector<int> out;
    for (const auto& c : *map.dataList) out.push_back(c->id);
    return out;
}

struct EditCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing;
    // whatever an edit needs is written inside it.
    void (*edit)(GameMapData&);
    std::vector<int> ids;  // cell ids afterwards, in list order
    std::vector<std::string> lines;
};

// Every case starts from cells 1 at (1,2,0) and 2 at (-3,4,0).
const EditCase kEdits[] = {
    {"AddAtNewPositionAppendsAndLogs", [](GameMapData& m) { m.AddData(Cell(5, -6, 0, 3)); }, {1, 2, 3}, {"添加位置：5,-6"}},
    {"AddAtTakenPositionReplacesInPlaceSilently", [](GameMapData& m) { m.AddData(Cell(1, 2, 0, 9)); }, {9, 2}, {}},
    {"AddWithOtherZIsAnotherCell", [](GameMapData& m) { m.AddData(Cell(1, 2, 1, 9)); }, {1, 2, 9}, {"添加位置：1,2"}},
    {"UpdateReplacesAndLogs", [](GameMapData& m) { m.UpdateData(Cell(-3, 4, 0, 7)); }, {1, 7}, {"替换位置：-3,4"}},
    {"UpdateOfEmptyPositionDoesNothing", [](GameMapData& m) { m.UpdateData(Cell(8, 8, 0, 7)); }, {1, 2}, {}},
    {"ClearRemovesAndLogs", [](GameMapData& m) { m.ClearData({1, 2, 0}); }, {2}, {"删除位置：1,2"}},
    {"ClearOfEmptyPositionDoesNothing", [](GameMapData& m) { m.ClearData({1, 2, 5}); }, {1, 2}, {}},
    {"DumpListsCellsThenCount", [](GameMapData& m) { m.Dump(); }, {1, 2}, {"数据单元：1,2", "数据单元：-3,4", "数据总条数：2"}},
};

class EditOperation : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditOperation, ChangesCellsAndLogs) {
    GameMapData map;
    map.dataList->push_back(Cell(1, 2, 0, 1));
    map.dataList->push_back(Cell(-3, 4, 0, 2));
    // Begins after the two starting cells are in place, so the lines compared below come from the
    // edit alone.
    testkit::LogCapture log;
    GetParam().edit(map);
    EXPECT_EQ(Ids(map), GetParam().ids);
    EXPECT_EQ(Lines(log), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(GameMapData, EditOperation, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameMapData, DumpOfEmptyMapLogsOnlyTheCount) {
    GameMapData map;
    testkit::LogCapture log;
    map.Dump();
    // An empty map still logs its total, so the expected list has one line and not none.
    EXPECT_EQ(Lines(log), std::vector<std::string>{"数据总条数：0"});
}

TEST(GameMapData, GetTileDataFindsFirstCellAtAllThreeCoordinates) {
    GameMapData map;
    map.dataList->push_back(Cell(1, 2, 0, 1));
    map.dataList->push_back(Cell(1, 2, 0, 2));  // pushed directly: AddData never makes twins
    // Both cells match all three coordinates; the one earlier in the list wins.
    EXPECT_EQ(map.GetTileData({1, 2, 0})->id, 1);
    // Only z differs here, and that is enough for no cell to be found.
    EXPECT_EQ(map.GetTileData({1, 2, 1}), nullptr);
}

TEST(GameMapData, IsStartPosComparesXAndYOnly) {
    GameMapData map;
    map.startPos = {3, -4};
    EXPECT_TRUE(map.IsStartPos({3, -4, 0}));
    // The start has no z, so whatever height the cell has is ignored.
    EXPECT_TRUE(map.IsStartPos({3, -4, 99}));
    EXPECT_FALSE(map.IsStartPos({3, 4, 0}));
    // The start's two numbers swapped, which catches a comparison of x with y.
    EXPECT_FALSE(map.IsStartPos({-4, 3, 0}));
}

TEST(MapInfo, LoadFormMapDataCopiesSettingsButNotIdTypeOrStart) {
    GameMapData gmd;
    // The source's 70 and 2 differ from the 11 and 1 set on the target below, so a wrongly copied
    // id or type would show.
    gmd.mapId = 70;
    gmd.type = 2;
    gmd.mapNameId = 1;
    gmd.mapInfoId = 2;
    gmd.unlockBarrierId = 3;
    gmd.boxCount = 4;
    gmd.bigBoxCount = 5;
    gmd.preMapId = 6;
    gmd.haveFog = true;
    gmd.startDir = 4;
    gmd.haveSpecialSightRule = true;
    gmd.unFogObjId = 8;
    gmd.moveOnIce = true;
    gmd.passByEventCount = true;
    MapInfo info;
    info.mapId = 11;
    info.type = 1;
    // Set beforehand because loading must leave it alone; 12 is still expected afterwards.
    info.startId = 12;
    info.LoadFormMapData(gmd);
    EXPECT_EQ(info.mapId, 11);
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.startId, 12);
    // Gathers the copied numbers into one comparison, listed in the order in which they were set
    // above.
    EXPECT_EQ(std::vector<int>({info.mapNameId, info.mapInfoId, info.unlockBarrierId, info.boxCount, info.bigBoxCount,
                                info.preMapId, info.startDir, info.unFogObjId}),
              std::vector<int>({1, 2, 3, 4, 5, 6, 4, 8}));
    EXPECT_TRUE(info.haveFog && info.haveSpecialSightRule && info.moveOnIce && info.passByEventCount);
}

}  // namespace
