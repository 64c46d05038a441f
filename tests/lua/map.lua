-- The battle editor's walk: build a map with cells, objects and triggers,
-- save it, load it back and compare.
local T = require("testlib")
local E = TileMapEditor

-- Labelled lists.
T.eq(E.GameObjDataObject.ShowUITypes.Length, 9, "ShowUITypes")
T.eq(E.GameObjDataObject.ShowUITypes[8], 100, "last ShowUIType")
T.eq(E.GameObjDataObject.ShowUITypeNames[7], "障碍物(99)", "ShowUITypeNames index-aligned")
T.eq(E.EnumParser.GetEnumValueDes("ObjUIType", 99), "障碍物", "GetEnumValueDes")
T.eq(E.EnumParser.GetEnumDescriptions("EffectType")[1], "战斗(101)", "EffectType labels")
T.eq(E.TriggerType.Tile_Click, 201, "enum table")
T.eq(CompareType.Equal, 2, "enum table as a global too")
T.eq(E.GameTileData.TileType.Hidden, 2, "nested enum table")
T.fails(function() E.EnumParser.GetEnumValues("Nope") end, "no map enumeration", "unknown enumeration")

-- The editor reads a type's fields with their labels and markings.
local info = E.MapAssets.Describe("MapInfo")
T.eq(info.fields[0].label, "地图ID", "MapInfo label")
T.eq(info.fields[2].readOnly, true, "startId is read-only")
local trig = E.MapAssets.Describe("Trigger")
T.eq(trig.menu, "六边形地图编辑/触发", "menu entry")
T.eq(trig.defaultName, "New Trigger", "default asset name")
T.eq(trig.fields[3].hidden, true, "exportStr hidden")

-- A map.
local map = E.GameMapData.New("Maps/Lake.tasset")
map.mapName = "湖"
map.mapId = 42
map.startPos = { x = 1, y = 0 }
for i = 0, 3 do
  local cell = E.GameTileData.New()
  cell.id = 10 + i
  cell.ipos = { x = i, y = 0 }
  cell.pos = Vector3.New(i * 1.5, 0, 0)
  cell.canPass = i ~= 2
  map:AddData(cell)
end
map:AddData((function() local c = E.GameTileData.New(); c.id = 99; c.ipos = { x = 3, y = 0 }; return c end)())
T.eq(map.dataList.Length, 4, "AddData at a taken position replaces")
T.eq(map:GetTileData({ x = 3, y = 0 }).id, 99, "the replacement is in place")
map:ClearData({ x = 0, y = 0 })
T.eq(map.dataList.Length, 3, "ClearData")
assert(map:IsStartPos({ x = 1, y = 0, z = 7 }), "IsStartPos ignores z")

local trigger = E.Trigger.New("Maps/Lake/Pass.tasset")
trigger.type = E.TriggerType.Tile_MovePass
trigger.intParams = { 3, 4 }
local battle = E.Effect.New("Maps/Lake/Battle.tasset")
battle.type = E.EffectType.UX_Battle
battle.stringParam = "boss"
local gone = E.Effect.New("Maps/Lake/Gone.tasset")
local check = E.TriggerRuleCheck.New("Maps/Lake/Check.tasset")
local rule = E.CheckRule.New()
T.eq(rule.compareType, 2, "a new rule compares Equal")
rule.type = 1
rule.targetValue = 3
check.rules:Add(rule)
local te = E.TriggerEffect.New("Maps/Lake/OnPass.tasset")
te.id = 7
te.trigger = trigger
te.effects = { battle, gone }
te.preCheck = { check }
map.eventList:Add(te)
map.eventListData:Add(E.TriggerEffectData.New(te))

-- A placed object in the editing scene, stored.
local go = SceneObject.New("Chest")
local obj = go:AddComponent("GameObjData")
obj.id = 5
obj.ipos = { x = 2, y = 0 }
obj.uiShowType = 5
obj.uiParams = { 1, 2 }
obj.triggerEffects = { te }
local stored = E.GameObjDataObject.New(obj)
T.eq(stored.triggerEffects.Length, 1, "one stored trigger")
T.eq(stored.triggerEffects[0].effects.Length, 2, "both effects kept")
T.eq(E.GameObjDataObject.New(go:AddComponent("GameObjData")).triggerEffects, nil, "no triggers: absent")
map.objList:Add(stored)

-- Deleting an asset: references to it read as nothing.
E.MapAssets.Delete(gone)
T.eq(te.effects[1], nil, "a deleted effect reads as nothing")

local path = os.tmpname()
T.fails(function() E.MapAssets.Save(path, { E.CheckRule.New() }) end, "Asset", "a record is saved inside its asset only")
assert(E.MapAssets.Save(path, { map }), "saved")
local back = E.MapAssets.Load(path, "maps/lake.tasset")
os.remove(path)
assert(back, "loaded back")
T.eq(back.mapName, "湖", "mapName")
T.eq(back.mapId, 42, "mapId")
T.eq(back.startPos.x, 1, "startPos")
T.eq(back.dataList.Length, 3, "cells")
for i = 0, map.dataList.Length - 1 do
  local a, b = map.dataList[i], back.dataList[i]
  T.eq(b.id, a.id, "cell id " .. i)
  T.eq(b.ipos.x, a.ipos.x, "cell x " .. i)
  T.eq(b.canPass, a.canPass, "cell canPass " .. i)
  T.near(b.pos.x, a.pos.x, 1e-6, "cell pos " .. i)
end
local bte = back.eventList[0]
T.eq(bte.id, 7, "trigger effect")
T.eq(bte.trigger.type, 202, "its trigger")
T.eq(bte.trigger.intParams[1], 4, "trigger parameters")
T.eq(bte.effects.Length, 2, "effect list keeps its length")
T.eq(bte.effects[0].stringParam, "boss", "first effect")
T.eq(bte.effects[1], nil, "the deleted effect is still nothing")
T.eq(bte.preCheck[0].rules[0].targetValue, 3, "rule")
local bobj = back.objList[0]
T.eq(bobj.id, 5, "object")
T.eq(bobj.uiParams[1], 2, "uiParams")
T.eq(bobj.triggerEffects[0].trigger, bte.trigger, "the object's stored trigger and the map's are one asset")
T.eq(back.eventListData[0].effects.Length, 2, "stored form as saved")

-- MapInfo takes the map's settings.
local mi = SceneObject.New("Settings"):AddComponent("MapInfo")
back.startDir = 5
mi:LoadFormMapData(back)
T.eq(mi.startDir, 5, "LoadFormMapData")
T.eq(mi.mapId, 0, "mapId is not copied")

-- TileAssetHolder holds an asset for the tile graphics.
local holder = SceneObject.New("Tiles"):AddComponent("TileAssetHolder")
T.eq(holder.tileAsset, nil, "no tile asset at first")
holder.tileAsset = back
T.eq(holder.tileAsset, back, "tileAsset set")
T.fails(function() holder.tileAsset = SceneObject.New("x") end, "Asset", "a scene object is no asset")
holder.tileAsset = nil
T.eq(holder.tileAsset, nil, "tileAsset cleared")
