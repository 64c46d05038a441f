// Map assets from JSON sources through the packer into bundles the player reads.
#include <gtest/gtest.h>

#include <filesystem>

#include "PackComponents.h"
#include "Packer.h"
#include "Player.h"
#include "PlayerOptions.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/SceneObjectBuilder.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "shell/map/GameObjData.h"
#include "shell/map/MapInfo.h"
#include "engine/assets/TypedAsset.h"
#include "shell/map/GameMapData.h"
#include "shell/map/MapComponents.h"
#include "shell/map/MapAssetReader.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace TileMapEditor;

// Holds a small map whose references form a chain: Forest lists OnEnter, which names the trigger
// Enter in its own folder and the effect Battle in another. Tests pack src or an altered copy and
// read the bundles back. As in any googletest fixture, each test starts with new folders and a new
// registry.
class PackMap : public ::testing::Test {
protected:
    // The map types are registered before packing so that templates may use them. OnEnter names
    // its trigger in lower case while the file is Enter.tasset, so references are matched without
    // regard to case.
    PackMap() {
        MapComponents::Register(registry);
        // Several fields are left out on purpose, among them startDir and the first cell's
        // canPass, so that the tests can see the initial values filled in.
        src.Write("assets/Maps/Forest/Forest.tasset", R"({"type": "TileMapEditor.GameMapData", "fields": {
            "mapName": "Forest", "mapId": 3, "startPos": [1, 2],
            "dataList": [{"id": 1, "ipos": [1, 2, 0]}, {"id": 2, "ipos": [2, 2, 0], "canPass": false}],
            "eventList": ["Maps/Forest/OnEnter.tasset"]}})");
        src.Write("assets/Maps/Forest/OnEnter.tasset", R"({"type": "TileMapEditor.TriggerEffect", "fields": {
            "id": 5, "trigger": "maps/forest/enter.tasset", "effects": ["Maps/Shared/Battle.tasset"]}})");
        src.Write("assets/Maps/Forest/Enter.tasset", R"({"type": "TileMapEditor.Trigger", "fields": {"id": 1, "type": 202}})");
        src.Write("assets/Maps/Shared/Battle.tasset",
                  R"({"type": "TileMapEditor.Effect", "fields": {"id": 9, "type": 101, "stringParam": "boss"}})");
        // The effect sits in a second bundle and no dependency is declared, so the packer has to
        // find the link from maps/forest to maps/shared by following references.
        src.Write("pack.json", R"({"bundles": [
            {"name": "maps/forest", "folder": "Maps/Forest"},
            {"name": "maps/shared", "folder": "Maps/Shared"}]})");
    }
    Packer::Result Run(const fs::path& tree) {
        Packer packer({tree}, out.Path(), registry);
        return packer.Build();
    }
    static std::string Errors(const Packer::Result& r) {
        std::string all;
        for (auto& e : r.errors) all += e + "\n";
        return all;
    }
    engine::ComponentRegistry registry;
    testkit::TempDir src{"packmap-src"};
    testkit::TempDir out{"packmap-out"};
    testkit::LogCapture log;
};

TEST_F(PackMap, PackedMapLoadsWithItsReferencesAcrossBundles) {
    auto r = Run(src.Path());
    ASSERT_TRUE(r.ok) << Errors(r);
    // The player loads the dependency first, then the map's bundle.
    auto shared = engine::AssetBundle::LoadFromFile((out / "data/maps/shared.unity3d").string());
    auto forest = engine::AssetBundle::LoadFromFile((out / "data/maps/forest.unity3d").string());
    ASSERT_TRUE(shared && forest);
    // Derived from OnEnter's effect. The reference from the map to OnEnter stays inside the bundle
    // and adds nothing.
    EXPECT_EQ(forest->GetDependencies(), std::vector<std::string>{"maps/shared.unity3d"});
    EXPECT_EQ(forest->GetAssetType("maps/forest/forest.tasset"), engine::AssetType::Typed);

    // LoadAsset returns the general asset type, so the cast is needed to reach the stored fields.
    // These are checked as raw data before being turned into map objects.
    auto record = std::dynamic_pointer_cast<engine::TypedAsset>(
        forest->LoadAsset("maps/forest/forest.tasset", engine::AssetType::Typed));
    ASSERT_NE(record, nullptr);
    // Written complete, in declared order: the first field first, absent ones with their initial values.
    EXPECT_EQ(record->Fields().begin().key(), "mapName");
    // startDir is not in the source; 1 is its initial value, written out by the packer. The event
    // reference in the next check is stored lower-cased, though the source spells it
    // Maps/Forest/OnEnter.tasset.
    EXPECT_EQ(record->Fields()["startDir"], 1);
    EXPECT_EQ(record->Fields()["eventList"][0], "maps/forest/onenter.tasset");

    // Turns the record into map objects and follows its references, so the checks below reach from
    // the map through OnEnter to the trigger and to the effect in the other bundle. The 202 in
    // Enter.tasset comes out as Tile_MovePass.
    auto map = MapAssetReader::ReadAs<GameMapData>(record);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mapName, "Forest");
    EXPECT_TRUE(map->IsStartPos({1, 2, 0}));
    EXPECT_FALSE(map->GetTileData({2, 2, 0})->canPass);
    EXPECT_TRUE(map->GetTileData({1, 2, 0})->canPass);
    auto onEnter = (*map->eventList)[0];
    ASSERT_TRUE(onEnter);
    EXPECT_EQ(onEnter->trigger->type, TriggerType::Tile_MovePass);
    ASSERT_TRUE((*onEnter->effects)[0]);
    EXPECT_EQ((*onEnter->effects)[0]->stringParam, "boss");
    // A reference that finds no loaded asset reads as nothing and logs a warning, so a count of
    // zero shows that the whole chain was resolved.
    EXPECT_EQ(log.Count(engine::LogType::Warning) + log.Count(engine::LogType::Error), 0);
    forest->Unload(true);
    shared->Unload(true);
}

TEST_F(PackMap, FaultsNameFileFieldAndIdAndWriteNothing) {
    struct Case {
        const char* what;
        const char* file;
        const char* contents;
        const char* expected;
    };
    // The first four cases break a reference: no such file, a wrong type, a text in place of a
    // typed asset, and a file outside all bundles. The rest break a file by itself. Errors give
    // the path of the field with list positions from 0, so the second effect is effects[1].
    const Case cases[] = {
        {"dangling reference", "assets/Maps/Forest/OnEnter.tasset",
         R"({"type": "TileMapEditor.TriggerEffect", "fields": {"effects": ["Maps/Shared/Battle.tasset", "Maps/Gone.tasset"]}})",
         "OnEnter.tasset: $.fields.effects[1]: no file assets/Maps/Gone.tasset"},
        {"reference of the wrong type", "assets/Maps/Forest/OnEnter.tasset",
         R"({"type": "TileMapEditor.TriggerEffect", "fields": {"trigger": "Maps/Shared/Battle.tasset"}})",
         "OnEnter.tasset: $.fields.trigger: assets/Maps/Shared/Battle.tasset is a TileMapEditor.Effect, not a TileMapEditor.Trigger"},
        {"reference to a file that is no typed asset", "assets/Maps/Forest/Forest.tasset",
         R"({"type": "TileMapEditor.GameMapData", "fields": {"eventList": ["Maps/Notes.txt"]}})",
         "Forest.tasset: $.fields.eventList[0]: assets/Maps/Notes.txt is a text, not a typed"},
        {"reference outside every bundle", "assets/Maps/Forest/OnEnter.tasset",
         R"({"type": "TileMapEditor.TriggerEffect", "fields": {"trigger": "Loose/T.tasset"}})",
         "$.fields.trigger: assets/Loose/T.tasset is in no bundle of pack.json"},
        {"unknown field", "assets/Maps/Forest/Enter.tasset", R"({"type": "TileMapEditor.Trigger", "fields": {"kind": 1}})",
         "Enter.tasset: $.fields.kind: unknown field of TileMapEditor.Trigger"},
        {"wrong value", "assets/Maps/Forest/Enter.tasset", R"({"type": "TileMapEditor.Trigger", "fields": {"id": "one"}})",
         "Enter.tasset: $.fields.id: expected an integer"},
        {"unknown type", "assets/Maps/Forest/Enter.tasset", R"({"type": "TileMapEditor.Ghost"})",
         "Enter.tasset: $.type: \"TileMapEditor.Ghost\" is not a typed asset type"},
        {"not JSON", "assets/Maps/Forest/Enter.tasset", "{", "Enter.tasset:1:2: not valid JSON (syntax error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir tree{"packmap-bad"};
        fs::copy(src.Path(), tree.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // These two files go into every tree, for the cases that refer to them. Neither is covered
        // by pack.json. The case's own file is written last, over the sound copy.
        tree.Write("assets/Maps/Notes.txt", "notes");
        tree.Write("assets/Loose/T.tasset", R"({"type": "TileMapEditor.Trigger"})");
        tree.Write(c.file, c.contents);
        auto r = Run(tree.Path());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(Errors(r).find(c.expected), std::string::npos) << Errors(r);
        EXPECT_FALSE(fs::exists(out / "data"));
    }
}

TEST_F(PackMap, TemplatesCarryMapComponentsAndTheirReferencesAreChecked) {
    // The template names only OnEnter, so its need for the shared effect is indirect.
    src.Write("assets/Prefab/Chest.prefab", R"({"name": "Chest", "components": [
        {"type": "GameObjData", "fields": {"id": 4, "ipos": [2, 3], "uiShowType": 5,
                                           "triggerEffects": ["Maps/Forest/OnEnter.tasset"]}},
        {"type": "MapInfo", "fields": {"mapId": 3, "haveFog": true}}]})");
    // Adds one bundle per file under Prefab and declares no dependencies, so those checked below
    // come from the references alone.
    src.Write("pack.json", R"({"bundles": [
        {"name": "maps/forest", "folder": "Maps/Forest"},
        {"name": "maps/shared", "folder": "Maps/Shared"},
        {"eachFile": "Prefab"}]})");
    auto r = Run(src.Path());
    ASSERT_TRUE(r.ok) << Errors(r);
    auto shared = engine::AssetBundle::LoadFromFile((out / "data/maps/shared.unity3d").string());
    auto forest = engine::AssetBundle::LoadFromFile((out / "data/maps/forest.unity3d").string());
    auto chest = engine::AssetBundle::LoadFromFile((out / "data/prefab/chest.prefab.unity3d").string());
    ASSERT_TRUE(shared && forest && chest);
    // The trigger's own effect lives in maps/shared: the template needs that bundle too.
    EXPECT_EQ(chest->GetDependencies(), (std::vector<std::string>{"maps/forest.unity3d", "maps/shared.unity3d"}));
    // The player builds it with the map assets it names.
    engine::World world;
    // A world has its own component registry, separate from the one used for packing. The types
    // must be in it before the template is instantiated.
    MapComponents::Register(world.Components());
    auto* made = engine::Instantiate(*chest->LoadAsset<engine::ObjectTemplate>("prefab/chest.prefab"), world);
    ASSERT_NE(made, nullptr) << (log.Entries().empty() ? "" : log.Entries().back().message);
    auto* obj = made->GetComponent<GameObjData>();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->ipos, (Vector2Int{2, 3}));
    ASSERT_TRUE(obj->triggerEffects && (*obj->triggerEffects)[0]);
    EXPECT_EQ((*obj->triggerEffects)[0]->id, 5);
    // Reaches the effect in maps/shared through the trigger effect in maps/forest, so both bundles
    // have to be loaded when the template is built.
    EXPECT_EQ((*(*obj->triggerEffects)[0]->effects)[0]->stringParam, "boss");
    EXPECT_TRUE(made->GetComponent<MapInfo>()->haveFog);

    // Enter.tasset exists and is packed, but it is a Trigger where the field takes TriggerEffect
    // entries. For a component the fault is given by component and field, with the reference as
    // the source spells it.
    src.Write("assets/Prefab/Chest.prefab", R"({"name": "Chest", "components": [
        {"type": "GameObjData", "fields": {"triggerEffects": ["Maps/Forest/Enter.tasset"]}}]})");
    r = Run(src.Path());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(Errors(r).find("GameObjData.triggerEffects[0]: \"Maps/Forest/Enter.tasset\" is a TileMapEditor.Trigger, "
                             "not a TileMapEditor.TriggerEffect"),
              std::string::npos)
        << Errors(r);
    // Unloaded in the reverse of the loading order, so that a bundle goes before those it depends
    // on.
    chest->Unload(true);
    forest->Unload(true);
    shared->Unload(true);
}

// The battle editor in the player: a packed map loads, is edited and saved,
// and a team export answers its save dialog from --set.
TEST_F(PackMap, BattleEditorScriptsLoadEditAndSaveAPackedMap) {
    // The script takes two routes to the same map. MapAssets.Load opens the bundle by path without
    // its dependencies, so the effect is nil there; the resource manager loads maps/shared first,
    // so the effect is found. In between, a cell is added at 9,9, the edited map is saved to the
    // data folder and a team table is exported. Lists are indexed from 0 here, unlike plain Lua
    // tables.
    src.Write("raw/Lua64/BattleEditorMain.lua", R"LUA(
        function Main()
            local E = TileMapEditor
            local map = E.MapAssets.Load(LoadManager.GetFullPath("maps/forest.unity3d", LoadSource.Package),
                                         "maps/forest/forest.tasset")
            local te = map.eventList[0]
            print("map " .. map.mapName .. " cells=" .. map.dataList.Length .. " trigger=" .. te.trigger.type ..
                  " effect=" .. tostring(te.effects[0]))
            local cell = E.GameTileData.New()
            cell.ipos = { x = 9, y = 9 }
            map:AddData(cell)
            print("saved " .. tostring(E.MapAssets.Save(LoadManager.GetFullPath("edited.unity3d", LoadSource.Data), { map })))
            LuaSaveFilePanel.SaveTeamCfgWithData({ [7] = "11,1,1;12,2,4" })
            -- The usual way: the resource manager loads the bundle after its dependencies.
            local record = AppFacade.resourceManager:LoadAsset("maps/forest", "maps/forest/forest.tasset", AssetType.Typed)
            local loaded = E.MapAssets.Read(record)
            print("via resources effect=" .. loaded.eventList[0].effects[0].stringParam)
        end)LUA");
    PackComponents::Register(registry);
    auto r = Run(src.Path());
    ASSERT_TRUE(r.ok) << Errors(r);
    testkit::TempDir data{"packmap-data"};
    // The data folder is separate from the package, so saved files do not end up among the packed
    // ones. The saveDialogPath setting answers the file dialog, which lets the export run with
    // nobody there to choose a path.
    Player player(PlayerOptions::Parse({"--package", out.Path().string(), "--data", data.Path().string(), "--fixed-dt",
                                        "0.016", "--battle-editor", "--set",
                                        "saveDialogPath=" + (data / "teams.csv").string()}));
    ASSERT_TRUE(player.Start());
    // Six steps of 0.016 seconds make about a tenth of a second of game time, by which point the
    // script must have printed its last line.
    for (int i = 0; i < 6; ++i) player.Step();
    // The effect lives in a bundle the script did not load: it reads as nothing.
    EXPECT_EQ(log.Count(engine::LogType::Info, "map Forest cells=2 trigger=202 effect=nil"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "no asset \"maps/shared/battle.tasset\""), 1);
    EXPECT_EQ(log.Count(engine::LogType::Info, "添加位置：9,9"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Info, "saved true"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Info, "via resources effect=boss"), 1);
    // Counted before Quit, so this covers the script's run but not the shutdown.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    EXPECT_EQ(player.Quit(), 0);

    // Reads the saved bundle from disk after the player has quit, so the result cannot come from
    // the map the script held in memory. Two cells were packed and one added, which makes three.
    auto edited = MapAssetReader::LoadFromBundleFile((data / "data/edited.unity3d").string(), "maps/forest/forest.tasset");
    auto map = std::dynamic_pointer_cast<GameMapData>(edited);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->dataList->size(), 3u);
    EXPECT_NE(map->GetTileData({9, 9, 0}), nullptr);
    // The file starts with a UTF-8 byte order mark. Each "hero,a,b" group becomes a row whose pos
    // is a times 1000 plus b: "11,1,1" gives 1001 and "12,2,4" gives 2004. The rows here come out
    // in the opposite order to the input.
    EXPECT_EQ(testkit::ReadFile(data / "teams.csv"), "\xEF\xBB\xBFteam_id,hero_id,pos\n7,12,2004\n7,11,1001\n");
}

}  // namespace
