// Map assets as typed records: what is written, how it reads back, and how
// missing, deleted and faulty references and fields read.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetNames.h"
#include "engine/assets/BundleWriter.h"
#include "shell/map/GameMapData.h"
#include "shell/map/MapAssetReader.h"
#include "shell/map/MapAssetWriter.h"
#include "shell/map/MapTypes.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

using namespace TileMapEditor;

namespace {

// A connected set of map assets: a map with one trigger effect, which refers to a trigger, two
// effects and a check. The trigger, effects and check are also reached through two stored copies
// of the trigger effect, so a writer that forgot what it had already met would list them more than
// once. Each test builds its own Sample, so renaming or deleting an asset in one leaves the others
// alone.
struct Sample {
    std::shared_ptr<GameMapData> map = std::make_shared<GameMapData>("Maps/Forest.tasset");
    std::shared_ptr<Trigger> trigger = std::make_shared<Trigger>();
    std::shared_ptr<Effect> battle = std::make_shared<Effect>();
    std::shared_ptr<Effect> reward = std::make_shared<Effect>();
    std::shared_ptr<TriggerRuleCheck> check = std::make_shared<TriggerRuleCheck>();
    std::shared_ptr<TriggerEffect> onClick = std::make_shared<TriggerEffect>("Maps/OnClick.tasset");

    Sample() {
        map->mapName = "森林";
        map->mapId = 7;
        map->haveFog = true;
        map->startPos = {2, -3};
        // The tests index these cells by number. For i = 2 the cell gets id 102, ipos {2, -2, 0}
        // and pos {3.0, 0.25, -2.0}; cell 1 is the one that cannot be passed.
        for (int i = 0; i < 3; ++i) {
            auto cell = std::make_shared<GameTileData>();
            cell->id = 100 + i;
            cell->ipos = {i, -i, 0};
            cell->pos = {1.5f * i, 0.25f, -2.0f};
            cell->canPass = i != 1;
            cell->tileType = i;
            map->dataList->push_back(cell);
        }
        trigger->id = 1;
        trigger->type = TriggerType::Tile_Click;
        trigger->intParams = NewList<std::int32_t>();
        *trigger->intParams = {4, 5};
        battle->id = 2;
        battle->type = static_cast<int>(EffectType::UX_Battle);
        battle->stringParam = "boss";
        reward->id = 3;
        reward->type = static_cast<int>(EffectType::Reward);
        check->id = 9;
        auto rule = std::make_shared<CheckRule>();
        rule->type = 1;
        rule->targetId = 5;
        rule->targetValue = 2;
        check->rules->push_back(rule);
        check->effect = NewList<AssetRef<Effect>>();
        check->effect->push_back(reward);
        onClick->id = 11;
        onClick->trigger = trigger;
        onClick->effects = NewList<AssetRef<Effect>>();
        *onClick->effects = {AssetRef<Effect>(battle), AssetRef<Effect>(reward)};
        onClick->preCheck = NewList<AssetRef<TriggerRuleCheck>>();
        onClick->preCheck->push_back(check);
        map->eventList->push_back(onClick);
        // The stored form is converted from onClick as it is now, so this has to come after its
        // trigger, effects and checks are set.
        map->eventListData->push_back(std::make_shared<TriggerEffectData>(*onClick));
        auto obj = std::make_shared<GameObjDataObject>();
        obj->id = 50;
        obj->ipos = {1, -1};
        obj->uiShowType = 99;
        obj->triggerEffects = NewList<std::shared_ptr<TriggerEffectData>>();
        obj->triggerEffects->push_back(std::make_shared<TriggerEffectData>(*onClick));
        map->objList->push_back(obj);
        auto counter = std::make_shared<EventCount>();
        counter->id = 1;
        counter->name = "keys";
        map->eventCountList->push_back(counter);
    }
};

// The stored fields of an asset, references written as the target's name.
Json Fields(const engine::Asset& a) {
    // The callback decides how a reference looks in the result. Find's result is used unchecked,
    // so pass only assets of a type that MapTypes knows. As targets are written by their present
    // names, the result equals a record's fields only if those names are the ones the writer gave
    // out.
    return MapTypes::Find(MapTypes::AssetTypeName(a))->Write(&a, [](const engine::Asset& t) { return t.Name(); });
}

// Keys are lower-cased, so names that differ only in case share one entry and the later record
// wins. The map points at the records themselves and does not copy them.
std::map<std::string, std::shared_ptr<engine::TypedAsset>> ById(
    const std::vector<std::shared_ptr<engine::TypedAsset>>& records) {
    std::map<std::string, std::shared_ptr<engine::TypedAsset>> out;
    for (auto& r : records) out[engine::AssetNames::ToLower(r->Name())] = r;
    return out;
}

// The returned function keeps a reference to the map, so the map must outlive it and must not be
// the temporary that ById returns. An id is lower-cased to match ById's keys, and a null result
// means that no record has that id.
MapAssetReader::FindRecord Finder(const std::map<std::string, std::shared_ptr<engine::TypedAsset>>& byId) {
    return [&byId](std::string_view id) -> std::shared_ptr<engine::TypedAsset> {
        auto it = byId.find(engine::AssetNames::ToLower(id));
        return it == byId.end() ? nullptr : it->second;
    };
}

// The placed object's stored trigger leads to the trigger, both effects and the check, which
// leaves only onClick itself for eventList to add. Both effects carry the default name New Effect,
// so the one met second is written as New Effect 1, and references to it use that name too.
TEST(MapAssetFormat, RecordsListEveryReachableAssetOnceInFirstMetOrderWithFieldsInDeclaredOrder) {
    Sample s;
    auto records = MapAssetWriter::ToRecords({s.map});
    std::vector<std::string> ids;
    for (auto& r : records) ids.push_back(r->Name() + "=" + r->RecordType());
    // The placed object's stored trigger (objList) comes before the map's own list (eventList).
    EXPECT_EQ(ids, (std::vector<std::string>{
                       "Maps/Forest.tasset=TileMapEditor.GameMapData", "New Trigger=TileMapEditor.Trigger",
                       "New Effect=TileMapEditor.Effect", "New Effect 1=TileMapEditor.Effect",
                       "New CheckRule=TileMapEditor.TriggerRuleCheck", "Maps/OnClick.tasset=TileMapEditor.TriggerEffect"}));
    std::vector<std::string> keys;
    for (auto& [k, v] : records[0]->Fields().items()) keys.push_back(k);
    std::vector<std::string> declared;
    for (auto& f : MapTypes::Of<GameMapData>().fields) declared.push_back(f.name);
    EXPECT_EQ(keys, declared);
    ASSERT_EQ(records.size(), 6u);
    const Json& te = records[5]->Fields();
    EXPECT_EQ(te["trigger"], "New Trigger");
    EXPECT_EQ(te["effects"], Json::array({"New Effect", "New Effect 1"}));
    EXPECT_TRUE(te["effectsIds"].is_null());  // nothing, not an empty list
    EXPECT_EQ(records[0]->Fields()["dataList"][1]["ipos"], Json::array({1, -1, 0}));
    EXPECT_EQ(records[0]->Fields()["objList"][0]["triggerEffects"][0]["checkRule"], Json::array({"New CheckRule"}));
}

TEST(MapAssetFormat, ReadBackGivesTheSameFieldsAndOneObjectPerAsset) {
    Sample s;
    auto byId = ById(MapAssetWriter::ToRecords({s.map}));
    testkit::LogCapture log;
    auto map = std::dynamic_pointer_cast<GameMapData>(MapAssetReader::Read(byId["maps/forest.tasset"], Finder(byId)));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(log.Entries().size(), 0u);
    EXPECT_EQ(map->mapName, "森林");
    EXPECT_TRUE(map->IsStartPos({2, -3, 0}));
    ASSERT_EQ(map->dataList->size(), 3u);
    EXPECT_EQ((*map->dataList)[2]->pos, (engine::Vector3{3.0f, 0.25f, -2.0f}));
    EXPECT_FALSE((*map->dataList)[1]->canPass);
    auto onClick = (*map->eventList)[0];
    ASSERT_TRUE(onClick);
    EXPECT_EQ(onClick->trigger->type, TriggerType::Tile_Click);
    EXPECT_EQ(*onClick->trigger->intParams, (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ((*onClick->effects)[0]->stringParam, "boss");
    EXPECT_EQ((*(*onClick->preCheck)[0]->rules)[0]->targetId, 5);
    // The reward effect is referred to twice (by the trigger and by its check): one object.
    EXPECT_EQ((*onClick->effects)[1].get(), (*(*onClick->preCheck)[0]->effect)[0].get());
    EXPECT_EQ((*(*map->objList)[0]->triggerEffects)[0]->trigger.get(), onClick->trigger.get());

    // Writing a read object out again must give the record it came from. This also checks names:
    // the reward effect is referred to as New Effect 1, so the object read for it must carry that
    // name.
    for (auto& [id, record] : byId) {
        auto again = MapAssetReader::Read(record, Finder(byId));
        ASSERT_NE(again, nullptr) << id;
        EXPECT_EQ(Fields(*again), record->Fields()) << id;
    }
}

TEST(MapAssetFormat, BundleFileRoundTrip) {
    Sample s;
    s.reward->SetName("Maps/Reward.tasset");  // unique names come back as they were
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "forest.unity3d").string();
    ASSERT_TRUE(MapAssetWriter::SaveBundleFile(path, {s.map}));
    auto loaded = std::dynamic_pointer_cast<GameMapData>(MapAssetReader::LoadFromBundleFile(path, "maps/forest.tasset"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Fields(*loaded), Fields(*s.map));
    // References compare by name here. If both effects had kept the default name, the writer would
    // have renamed one, and the loaded list would differ from the one in s.
    EXPECT_EQ(Fields(*(*loaded->eventList)[0]), Fields(*s.onClick));
    // The bundle let go of its bytes, so saving again over it and reloading works.
    loaded->mapId = 8;
    ASSERT_TRUE(MapAssetWriter::SaveBundleFile(path, {loaded}));
    auto again = std::dynamic_pointer_cast<GameMapData>(MapAssetReader::LoadFromBundleFile(path, "Maps/Forest.tasset"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mapId, 8);
}

TEST(MapAssetFormat, DeletedAssetsAreWrittenAsNothing) {
    Sample s;
    // The effects list still holds its pointer to battle, so the writer has to notice the deletion
    // itself.
    s.battle->DestroyAsset();
    auto records = MapAssetWriter::ToRecords({s.onClick});
    // The deleted entry keeps its place as null, so the reward effect stays at index 1. It is now
    // the first effect to be named, and so gets New Effect without a number.
    EXPECT_EQ(records[0]->Fields()["effects"], Json::array({nullptr, "New Effect"}));
    EXPECT_EQ(records.size(), 4u);  // trigger effect, trigger, reward, check
}

TEST(MapAssetFormat, ListsThatStartEmptyAreNeverWrittenAsNothing) {
    auto map = std::make_shared<GameMapData>("m");
    // A null list of this kind is written as [], unlike the optional effectsIds above, which stays
    // null. The reader depends on that, since it refuses null for dataList (see
    // NullWhereAListMustBe).
    map->dataList = nullptr;
    auto records = MapAssetWriter::ToRecords({map});
    EXPECT_EQ(records[0]->Fields()["dataList"], Json::array());
    EXPECT_TRUE(records[0]->Fields()["dataList"].is_array());
}

// The test expects the faulty id at index 0 and the good id e at index 1, so a new case has to
// keep that layout.
struct BrokenReference {
    const char* name;
    const char* effectsValue;  // JSON
    const char* logged;
};

const BrokenReference kBroken[] = {
    {"Missing", R"(["maps/gone.tasset", "e"])", "$.fields.effects[0]: no asset \"maps/gone.tasset\""},
    {"OfAnotherType", R"(["t", "e"])", "$.fields.effects[0]: \"t\" is a TileMapEditor.Trigger, not a TileMapEditor.Effect"},
};

class BrokenReferences : public ::testing::TestWithParam<BrokenReference> {};

// A bad reference costs only itself: the record is still read, the list keeps both places, and the
// entry after the bad one still resolves.
TEST_P(BrokenReferences, ReadAsNothingWithAWarningNamingFieldAndId) {
    std::map<std::string, std::shared_ptr<engine::TypedAsset>> byId;
    byId["t"] = std::make_shared<engine::TypedAsset>("t", "TileMapEditor.Trigger", Json::object());
    byId["e"] = std::make_shared<engine::TypedAsset>("e", "TileMapEditor.Effect", Json{{"id", 5}});
    byId["te"] = std::make_shared<engine::TypedAsset>(
        "te", "TileMapEditor.TriggerEffect", Json{{"effects", Json::parse(GetParam().effectsValue)}, {"trigger", "t"}});
    testkit::LogCapture log;
    auto te = std::dynamic_pointer_cast<TriggerEffect>(MapAssetReader::Read(byId["te"], Finder(byId)));
    ASSERT_NE(te, nullptr);
    ASSERT_EQ(te->effects->size(), 2u);
    EXPECT_FALSE((*te->effects)[0]);
    EXPECT_EQ((*te->effects)[1]->id, 5);
    EXPECT_TRUE(te->trigger);
    EXPECT_EQ(log.Count(engine::LogType::Warning, GetParam().logged), 1) << GetParam().logged;
    // The stored form drops it.
    EXPECT_EQ(TriggerEffectData(*te).effects->size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(MapAssetFormat, BrokenReferences, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadRecord {
    const char* name;
    const char* type;
    const char* fields;
    const char* logged;
};

// 4294967296 is 2^32, which would turn into 0 if it were cut to its low 32 bits instead of being
// refused. CheckRule is a real record type, but it lives inside a TriggerRuleCheck and is no asset
// of its own.
const BadRecord kBad[] = {
    {"UnknownField", "TileMapEditor.Effect", R"({"idd": 1})", "$.fields.idd: unknown field of TileMapEditor.Effect"},
    {"NotAnInteger", "TileMapEditor.Effect", R"({"id": 1.5})", "$.fields.id: expected an integer"},
    {"OutOfRange", "TileMapEditor.Effect", R"({"id": 4294967296})", "$.fields.id: out of the 32-bit range"},
    {"ShortVector", "TileMapEditor.GameMapData", R"({"dataList": [{"ipos": [1, 2]}]})",
     "$.fields.dataList[0].ipos: expected an array of 3 numbers"},
    {"NullWhereAListMustBe", "TileMapEditor.GameMapData", R"({"dataList": null})", "$.fields.dataList: expected an array"},
    {"NotAMapType", "TileMapEditor.CheckRule", R"({})", "$.type: \"TileMapEditor.CheckRule\" is not a map asset type"},
};

class BadRecords : public ::testing::TestWithParam<BadRecord> {};

// Unlike a bad reference, a bad field or type fails the whole record: nothing is returned and the
// log has one error.
TEST_P(BadRecords, ReadAsNothingWithAnErrorNamingAssetAndField) {
    auto record = std::make_shared<engine::TypedAsset>("bad", GetParam().type, Json::parse(GetParam().fields));
    testkit::LogCapture log;
    EXPECT_EQ(MapAssetReader::Read(record, [](std::string_view) { return nullptr; }), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error, std::string("Map asset bad not read: ") + GetParam().logged), 1)
        << GetParam().logged;
    // A failed read must not leave a half-filled object attached to the record.
    EXPECT_EQ(record->Instance(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(MapAssetFormat, BadRecords, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MapAssetFormat, UnloadingTheBundleWithItsObjectsMakesReferencesReadAsNothing) {
    engine::BundleWriter w;
    w.AddAsset("e", engine::AssetType::Typed, R"({"type": "TileMapEditor.Effect", "fields": {"id": 3}})");
    // The reference says E while the asset is called e, so resolving it has to ignore case.
    w.AddAsset("te", engine::AssetType::Typed, R"({"type": "TileMapEditor.TriggerEffect", "fields": {"effects": ["E"]}})");
    auto bundle = engine::AssetBundle::LoadFromMemory(w.Serialize(), "maps.unity3d");
    ASSERT_NE(bundle, nullptr);
    auto te = MapAssetReader::ReadAs<TriggerEffect>(
        std::dynamic_pointer_cast<engine::TypedAsset>(bundle->LoadAsset("te", engine::AssetType::Typed)));
    ASSERT_NE(te, nullptr);
    // Without this check, the last expectation would also pass for a reference that never
    // resolved.
    ASSERT_TRUE((*te->effects)[0]);
    EXPECT_EQ((*te->effects)[0]->id, 3);
    bundle->Unload(true);
    // This test still holds te, so its list can be read, but the effect it points to went with the
    // bundle.
    EXPECT_FALSE((*te->effects)[0]);
}

}  // namespace
