/*
 * Puts the map model into Lua: records, assets and components as classes, enumerations as plain
 * tables, and tools that save, load and describe maps. Each Bind function registers one group on
 * the Lua state, and AddMapBinders runs them in an order that matters, because a nested
 * enumeration is stored in a class table that must already be there. Grid vectors, asset
 * references and optional lists cross through the Convert specialisations of MapConvert.h, so
 * their treatment of nil is decided there. Lambdas stand where a script argument may be absent or
 * null and the model needs something definite.
 */
#include "shell/map/MapBindings.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bind/BinderRegistry.h"
#include "bind/Class.h"
#include "bind/ClassBuilder.h"
#include "engine/assets/TypedAsset.h"
#include "shell/map/EnumParser.h"
#include "shell/map/GameMapData.h"
#include "shell/map/GlobalTriggerEffect.h"
#include "shell/map/LuaSaveFilePanel.h"
#include "shell/map/MapAssetReader.h"
#include "shell/map/MapAssetWriter.h"
#include "shell/map/MapConvert.h"
#include "shell/map/MapInfo.h"
#include "shell/map/MapTypes.h"
#include "shell/map/TileAssetHolder.h"

namespace {

using namespace TileMapEditor;

// Finds the enumeration a script names by text. An unknown name throws, so the EnumParser calls
// below can use the result without a null test of their own.
const EnumInfo& EnumNamed(const std::string& name) {
    const EnumInfo* e = FindEnum(name);
    if (!e) throw std::invalid_argument("no map enumeration named '" + name + "'");
    return *e;
}

// A list that starts empty stays a list: nil from a script empties it.
template <class T, class E>
auto NonNull(OptionalList<E> T::*member) {
    // Setter for members that must always hold a list. Convert turns nil into a null OptionalList,
    // and here that becomes a new list of length 0, so after map.objList = nil the script reads
    // back an empty list and not nil. A list that is given is moved in as it is.
    return [member](T& o, OptionalList<E> v) { o.*member = v ? std::move(v) : NewList<E>(); };
}
// Partner of NonNull: a property with its own setter is registered as a getter and setter pair, so
// the plain read has to be spelled out too. Members bound by a bare member pointer, such as
// TriggerEffect.effects, do not pass through NonNull and get no such replacement of nil.
template <class T, class E>
auto Getter(OptionalList<E> T::*member) {
    return [member](T& o) { return o.*member; };
}

// Name -> value tables of every enumeration, at TileMapEditor.<Name>.
void BindEnums(lua_State* L) {
    // Each enumeration becomes one table, which stays on the stack while its members are filled in
    // and is then stored by one of the two branches below.
    for (const EnumInfo* e : AllEnums()) {
        lua_createtable(L, 0, static_cast<int>(e->members.size()));
        for (const EnumMember& m : e->members) {
            lua_pushinteger(L, m.value);
            lua_setfield(L, -2, std::string(m.name).c_str());
        }
        const std::string name(e->name);
        // Split at the first dot: "GameTileData.TileType" gives the owner GameTileData and the key
        // TileType. The owner's class must be bound by now, or there is no table to put the key
        // in.
        if (auto dot = name.find('.'); dot != std::string::npos) {
            // A nested type (GameTileData.TileType) sits in its owner's class table.
            bindings::GetGlobalPath(L, "TileMapEditor." + name.substr(0, dot));
            // With the key pushed, the stack is enum table, owner, key, so -3 is the enum table.
            // Once that is copied to the top, -3 is the owner, which is what lua_rawset needs. The
            // raw set writes straight into the table and does not run a __newindex from its
            // metatable.
            lua_pushstring(L, name.substr(dot + 1).c_str());
            lua_pushvalue(L, -3);
            lua_rawset(L, -3);
            // The raw set took key and value; this drops the owner and the enum table, so the next
            // enumeration starts from a level stack.
            lua_pop(L, 2);
        } else {
            // In the namespace and, like the classes, as a global of its own name.
            lua_pushvalue(L, -1);
            // lua_setglobal takes the copy and the original goes to SetGlobalPath, so both names
            // reach the same table, and a change made through one shows through the other.
            lua_setglobal(L, name.c_str());
            bindings::SetGlobalPath(L, "TileMapEditor." + name);
        }
    }
}

// Records can be made by a script without arguments. They have no Asset base, so they cannot be
// handed to MapAssets.Save as roots.
void BindRecords(lua_State* L) {
    bindings::Class<GameTileData>(L, "TileMapEditor.GameTileData")
        .Constructor<>()
        .Property("id", &GameTileData::id)
        .Property("pos", &GameTileData::pos)
        .Property("ipos", &GameTileData::ipos)
        .Property("canPass", &GameTileData::canPass)
        .Property("tileType", &GameTileData::tileType)
        .Property("tag", &GameTileData::tag)
        .Property("assetIndex", &GameTileData::assetIndex);
    bindings::Class<EventCount>(L, "TileMapEditor.EventCount")
        .Constructor<>()
        .Property("mapId", &EventCount::mapId)
        .Property("id", &EventCount::id)
        .Property("name", &EventCount::name)
        .Property("value", &EventCount::value);
    // The name and value lists are static properties, read from the class itself without a
    // CheckRule at hand.
    bindings::Class<CheckRule>(L, "TileMapEditor.CheckRule")
        .Constructor<>()
        .Property("type", &CheckRule::type)
        .Property("targetId", &CheckRule::targetId)
        .Property("targetValue", &CheckRule::targetValue)
        .Property("compareType", &CheckRule::compareType)
        .StaticProperty("CompareTypeNames", [] { return CheckRule::CompareTypeLists().names; })
        .StaticProperty("CompareTypes", [] { return CheckRule::CompareTypeLists().values; })
        .StaticProperty("HasTypeNames", [] { return CheckRule::HasTypeLists().names; })
        .StaticProperty("HasTypes", [] { return CheckRule::HasTypeLists().values; });
}

void BindAssets(lua_State* L) {
    // Both properties have a getter only, so a script can look into a record but not change it
    // through them. The json text is made again at each read; keep it in a local when it is used
    // more than once.
    bindings::Class<engine::TypedAsset>(L, "TypedAsset")
        .Base<engine::Asset>()
        .Property("recordType", [](engine::TypedAsset& a) { return a.RecordType(); })
        .Property("json", [](engine::TypedAsset& a) { return a.ToJson().dump(); });

    // The asset classes with a factory share this shape: an optional name, replaced by the type's
    // kDefaultName when the script gives none. An empty string counts as given and is passed on;
    // when such an asset is saved under an empty name, MapAssetWriter takes the default name of
    // the type description for its id.
    bindings::Class<Trigger>(L, "TileMapEditor.Trigger")
        .Base<engine::Asset>()
        .Factory([](std::optional<std::string> name) { return std::make_shared<Trigger>(name.value_or(std::string(Trigger::kDefaultName))); })
        .Property("id", &Trigger::id)
        .Property("type", &Trigger::type)
        .Property("intParams", &Trigger::intParams)
        .Property("exportStr", &Trigger::exportStr)
        .StaticProperty("TriggerTypeNames", [] { return Trigger::TriggerTypeLists().names; })
        .StaticProperty("TriggerTypes", [] { return Trigger::TriggerTypeLists().values; });
    bindings::Class<Effect>(L, "TileMapEditor.Effect")
        .Base<engine::Asset>()
        .Factory([](std::optional<std::string> name) { return std::make_shared<Effect>(name.value_or(std::string(Effect::kDefaultName))); })
        .Property("id", &Effect::id)
        .Property("onlyClient", &Effect::onlyClient)
        .Property("type", &Effect::type)
        .Property("relatedId", &Effect::relatedId)
        .Property("stringParam", &Effect::stringParam)
        .Property("intParams", &Effect::intParams)
        .Property("exportStr", &Effect::exportStr)
        .StaticProperty("EffectTypeNames", [] { return Effect::EffectTypeLists().names; })
        .StaticProperty("EffectTypes", [] { return Effect::EffectTypeLists().values; });
    // rules goes through NonNull, so a script that assigns nil empties the list and cannot leave
    // the check without one.
    bindings::Class<TriggerRuleCheck>(L, "TileMapEditor.TriggerRuleCheck")
        .Base<engine::Asset>()
        .Factory([](std::optional<std::string> name) {
            return std::make_shared<TriggerRuleCheck>(name.value_or(std::string(TriggerRuleCheck::kDefaultName)));
        })
        .Property("id", &TriggerRuleCheck::id)
        .Property("rules", Getter(&TriggerRuleCheck::rules), NonNull(&TriggerRuleCheck::rules))
        .Property("effect", &TriggerRuleCheck::effect)
        .Property("needServerCheck", &TriggerRuleCheck::needServerCheck)
        .StaticProperty("RuleCheckTypeNames", [] { return TriggerRuleCheck::RuleCheckTypeLists().names; })
        .StaticProperty("RuleCheckTypes", [] { return TriggerRuleCheck::RuleCheckTypeLists().values; });
    // trigger, effects and preCheck stand beside triggerId, effectsIds and checkRuleId, and each
    // is bound as a member of its own. Assigning trigger therefore leaves triggerId as it was.
    bindings::Class<TriggerEffect>(L, "TileMapEditor.TriggerEffect")
        .Base<engine::Asset>()
        .Factory([](std::optional<std::string> name) {
            return std::make_shared<TriggerEffect>(name.value_or(std::string(TriggerEffect::kDefaultName)));
        })
        .Property("id", &TriggerEffect::id)
        .Property("trigger", &TriggerEffect::trigger)
        .Property("effects", &TriggerEffect::effects)
        .Property("preCheck", &TriggerEffect::preCheck)
        .Property("countTime", &TriggerEffect::countTime)
        .Property("triggerId", &TriggerEffect::triggerId)
        .Property("effectsIds", &TriggerEffect::effectsIds)
        .Property("checkRuleId", &TriggerEffect::checkRuleId);
    // Has no Asset base, so it is not a root for MapAssets.Save. A script passes a TriggerEffect
    // to build the data from it, or nothing to start from the defaults.
    bindings::Class<TriggerEffectData>(L, "TileMapEditor.TriggerEffectData")
        .Factory([](std::optional<std::shared_ptr<TriggerEffect>> source) {
            // Two tests are needed: the first asks whether an argument came at all, the second
            // whether the pointer in it is null. Only then may it be dereferenced twice, through
            // the optional and through the pointer.
            return source && *source ? std::make_shared<TriggerEffectData>(**source) : std::make_shared<TriggerEffectData>();
        })
        .Property("id", &TriggerEffectData::id)
        .Property("countTime", &TriggerEffectData::countTime)
        .Property("trigger", &TriggerEffectData::trigger)
        .Property("effects", &TriggerEffectData::effects)
        .Property("checkRule", &TriggerEffectData::checkRule);
}

void BindMap(lua_State* L) {
    using O = GameObjDataObject;
    // Built from a GameObjData component or, without one, from defaults. The properties act on
    // this object's own members.
    bindings::Class<O>(L, "TileMapEditor.GameObjDataObject")
        .Factory([](std::optional<GameObjData*> source) {
            // Same double test as for TriggerEffectData: an optional may be present and still hold
            // a null pointer.
            return source && *source ? std::make_shared<O>(**source) : std::make_shared<O>();
        })
        .Property("id", &O::id)
        .Property("canPass", &O::canPass)
        .Property("visible", &O::visible)
        .Property("isRewardBox", &O::isRewardBox)
        .Property("isHpSpring", &O::isHpSpring)
        .Property("ipos", &O::ipos)
        .Property("assetPath", &O::assetPath)
        .Property("assetName", &O::assetName)
        .Property("uiShowType", &O::uiShowType)
        .Property("uiParams", &O::uiParams)
        .Property("skeletonEffect", &O::skeletonEffect)
        .Property("isEffectShow", &O::isEffectShow)
        .Property("layer", &O::layer)
        .Property("isHideOriginSprite", &O::isHideOriginSprite)
        .Property("isShowEffectOnRemove", &O::isShowEffectOnRemove)
        .Property("triggerEffects", &O::triggerEffects)
        .Property("removeAfterTriggerIsOver", &O::removeAfterTriggerIsOver)
        .Property("layerFix", &O::layerFix)
        .Property("overridePosition", &O::overridePosition)
        .Property("objPosition", &O::objPosition)
        .Property("objRotation", &O::objRotation)
        .Property("objScale", &O::objScale)
        .Property("dynamicLevel", &O::dynamicLevel)
        .StaticProperty("ShowUITypeNames", [] { return O::ShowUITypeLists().names; })
        .StaticProperty("ShowUITypes", [] { return O::ShowUITypeLists().values; });

    using M = GameMapData;
    // The five list members are bound with Getter and NonNull, so a script can empty them but
    // never set them to nothing. A new list member that the map code expects to be there should be
    // bound in the same way, as a bare member pointer would let nil through.
    bindings::Class<M>(L, "TileMapEditor.GameMapData")
        .Base<engine::Asset>()
        .Factory([](std::optional<std::string> name) { return std::make_shared<M>(name.value_or(std::string(M::kDefaultName))); })
        .Property("mapName", &M::mapName)
        .Property("mapId", &M::mapId)
        .Property("mapNameId", &M::mapNameId)
        .Property("mapInfoId", &M::mapInfoId)
        .Property("unlockBarrierId", &M::unlockBarrierId)
        .Property("boxCount", &M::boxCount)
        .Property("bigBoxCount", &M::bigBoxCount)
        .Property("preMapId", &M::preMapId)
        .Property("type", &M::type)
        .Property("haveFog", &M::haveFog)
        .Property("haveSpecialSightRule", &M::haveSpecialSightRule)
        .Property("unFogObjId", &M::unFogObjId)
        .Property("moveOnIce", &M::moveOnIce)
        .Property("passByEventCount", &M::passByEventCount)
        .Property("startPos", &M::startPos)
        .Property("startDir", &M::startDir)
        .Property("dataList", Getter(&M::dataList), NonNull(&M::dataList))
        .Property("objList", Getter(&M::objList), NonNull(&M::objList))
        .Property("eventList", Getter(&M::eventList), NonNull(&M::eventList))
        .Property("eventListData", Getter(&M::eventListData), NonNull(&M::eventListData))
        .Property("eventCountList", Getter(&M::eventCountList), NonNull(&M::eventCountList))
        .Method("GetTileData", &M::GetTileData)
        .Method("AddData", &M::AddData)
        .Method("UpdateData", &M::UpdateData)
        .Method("ClearData", &M::ClearData)
        .Method("Dump", &M::Dump)
        .Method("IsStartPos", &M::IsStartPos);
}

void BindComponents(lua_State* L) {
    // The component classes are bound without a constructor or factory, so a script works on
    // components it is handed and cannot make one through these classes.
    bindings::Class<TileObjTemplate>(L, "TileObjTemplate")
        .Base<engine::Component>()
        .Property("canPass", &TileObjTemplate::canPass)
        .Property("trigger", &TileObjTemplate::trigger);
    using G = GameObjData;
    // The script sees the name "template", which C++ reserves as a keyword, hence the member
    // template_. Its setter takes an optional, so that nil clears the pointer.
    bindings::Class<G>(L, "TileMapEditor.GameObjData")
        .Base<engine::Component>()
        .Property("template", [](G& g) { return g.template_; },
                  [](G& g, std::optional<TileObjTemplate*> t) { g.template_ = t.value_or(nullptr); })
        .Property("id", &G::id)
        .Property("canPass", &G::canPass)
        .Property("visible", &G::visible)
        .Property("isRewardBox", &G::isRewardBox)
        .Property("isHpSpring", &G::isHpSpring)
        .Property("dynamicLevel", &G::dynamicLevel)
        .Property("ipos", &G::ipos)
        .Property("assetPath", &G::assetPath)
        .Property("assetName", &G::assetName)
        .Property("skeletonEffect", &G::skeletonEffect)
        .Property("isEffectShow", &G::isEffectShow)
        .Property("isHideOriginSprite", &G::isHideOriginSprite)
        .Property("isShowEffectOnRemove", &G::isShowEffectOnRemove)
        .Property("uiShowType", &G::uiShowType)
        .Property("uiParams", &G::uiParams)
        .Property("triggerEffects", &G::triggerEffects)
        .Property("removeAfterTriggerIsOver", &G::removeAfterTriggerIsOver)
        .Property("layerFix", &G::layerFix)
        .Property("overridePosition", &G::overridePosition)
        .Property("objPosition", &G::objPosition)
        .Property("objRotation", &G::objRotation)
        .Property("objScale", &G::objScale)
        .Property("layer", &G::layer);
    bindings::Class<MapInfo>(L, "MapInfo")
        .Base<engine::Component>()
        .Property("mapId", &MapInfo::mapId)
        .Property("type", &MapInfo::type)
        .Property("startId", &MapInfo::startId)
        .Property("mapNameId", &MapInfo::mapNameId)
        .Property("mapInfoId", &MapInfo::mapInfoId)
        .Property("unlockBarrierId", &MapInfo::unlockBarrierId)
        .Property("boxCount", &MapInfo::boxCount)
        .Property("bigBoxCount", &MapInfo::bigBoxCount)
        .Property("preMapId", &MapInfo::preMapId)
        .Property("haveFog", &MapInfo::haveFog)
        .Property("haveSpecialSightRule", &MapInfo::haveSpecialSightRule)
        .Property("unFogObjId", &MapInfo::unFogObjId)
        .Property("startDir", &MapInfo::startDir)
        .Property("moveOnIce", &MapInfo::moveOnIce)
        .Property("passByEventCount", &MapInfo::passByEventCount)
        .Method("LoadFormMapData", [](MapInfo& m, const std::shared_ptr<GameMapData>& gmd) {
            // A nil map is ignored and the component keeps its values; the C++ method takes a
            // reference, so it cannot be called without a map.
            if (gmd) m.LoadFormMapData(*gmd);
        });
    bindings::Class<TileAssetHolder>(L, "TileMapEditor.TileAssetHolder")
        .Base<engine::Component>()
        .Property("tileAsset", [](TileAssetHolder& h) { return h.tileAsset; },
                  [](TileAssetHolder& h, std::optional<std::shared_ptr<engine::Asset>> a) {
                      // nil clears the slot. The property takes an engine::Asset of whatever type,
                      // so nothing here checks that it suits a tile.
                      h.tileAsset = a ? std::move(*a) : nullptr;
                  });
    // The list follows the NonNull rule: assigning nil leaves an empty list in place.
    bindings::Class<GlobalTriggerEffect>(L, "GlobalTriggerEffect")
        .Base<engine::Component>()
        .Property("triggerEffectList", Getter(&GlobalTriggerEffect::triggerEffectList),
                  NonNull(&GlobalTriggerEffect::triggerEffectList));
}

// The editor's ground: parsed lists, the type descriptions, save and load.
void BindTools(lua_State* L) {
    // Scripts pass the enumeration's name as text and EnumNamed looks it up on each call, so a
    // misspelt name throws at the call that used it and gives no empty result.
    bindings::Class<EnumParser>(L, "TileMapEditor.EnumParser")
        .Static("GetEnumValues", [](const std::string& e) { return EnumParser::GetEnumValues(EnumNamed(e)); })
        .Static("GetEnumDescriptions", [](const std::string& e) { return EnumParser::GetEnumDescriptions(EnumNamed(e)); })
        .Static("GetEnumValueDes",
                [](const std::string& e, std::int32_t v) { return EnumParser::GetEnumValueDes(EnumNamed(e), v); });

    // An empty type that only gives the class binder something to hang the static functions on; no
    // object of it is needed.
    struct MapAssets {};
    bindings::Class<MapAssets>(L, "TileMapEditor.MapAssets")
        // Saves the assets with everything they refer to as one bundle file.
        .Static("Save", [](const std::string& path, std::vector<std::shared_ptr<engine::Asset>> roots) {
            // Failure comes back as false with the reason in the log, not as a script error, so
            // the caller has to look at the result. Assets reached by reference need not be listed
            // in roots.
            return MapAssetWriter::SaveBundleFile(path, roots);
        })
        // Deletes an asset as the editor does: every reference to it reads as nothing from now on.
        .Static("Delete", [](const std::shared_ptr<engine::Asset>& asset) {
            // A later save leaves the asset out as well, because the writer's walk skips destroyed
            // assets. Passing nil does nothing.
            if (asset) asset->DestroyAsset();
        })
        .Static("Load", [](const std::string& path, const std::string& id) {
            // The id is the one given at saving, which can differ from the asset's name: a second
            // asset named "door" was stored as "door 1".
            return MapAssetReader::LoadFromBundleFile(path, id);
        })
        // The map asset of a typed record taken from a bundle (ResourceManager.LoadAsset with AssetType.Typed).
        .Static("Read", [](const std::shared_ptr<engine::TypedAsset>& record) { return MapAssetReader::Read(record); })
        // A type's description (fields with kind, editor label and markings), for inspector screens.
        .Static("Describe", [](const std::string& typeName) {
            // Accepts a full type name or one without the namespace: if "Trigger" is not found as
            // given, "TileMapEditor.Trigger" is tried. The name as given comes first, so an exact
            // match wins. The description is returned by value, so the script holds a copy.
            const TypeDescription* d = MapTypes::Find(typeName);
            if (!d) d = MapTypes::Find("TileMapEditor." + typeName);
            if (!d) throw std::invalid_argument("no map type named '" + typeName + "'");
            return *d;
        });
    // Getters only, so inspector screens can read a field's description but not alter it. markings
    // is a set of bits, and readOnly and hidden each test their own mask.
    bindings::Class<FieldDescription>(L, "TileMapEditor.FieldDescription")
        .Property("name", [](FieldDescription& f) { return f.name; })
        .Property("kind", [](FieldDescription& f) { return std::string(FieldKindName(f.kind)); })
        .Property("target", [](FieldDescription& f) { return f.target; })
        .Property("label", [](FieldDescription& f) { return f.label; })
        .Property("readOnly", [](FieldDescription& f) { return (f.markings & kReadOnly) != 0; })
        .Property("hidden", [](FieldDescription& f) { return (f.markings & kHidden) != 0; })
        .Property("nullable", [](FieldDescription& f) { return f.nullable; });
    // fields is copied at each read; a script that loops over it by index should first keep it in
    // a local.
    bindings::Class<TypeDescription>(L, "TileMapEditor.TypeDescription")
        .Property("name", [](TypeDescription& t) { return t.name; })
        .Property("kind", [](TypeDescription& t) {
            // The last choice has no test of its own: a kind that is neither Asset nor Record
            // reads as "component".
            return std::string(t.kind == TypeKind::Asset ? "asset" : t.kind == TypeKind::Record ? "record" : "component");
        })
        .Property("menu", [](TypeDescription& t) { return t.menu; })
        .Property("defaultName", [](TypeDescription& t) { return t.defaultName; })
        .Property("fields", [](TypeDescription& t) { return t.fields; });
}

// LuaSaveFilePanel.SaveTeamCfgWithData(content): content maps team id (a
// string or a number) to lineup text.
int SaveTeamCfgWithData(lua_State* L) {
    // Declared outside the try block so that the text outlives the exception. lua_error does not
    // return, so it is called only after the catch block, when the exception and the collected
    // lineups are already gone.
    std::string error;
    try {
        luaL_checktype(L, 1, LUA_TTABLE);
        LuaSaveFilePanel::Lineups content;
        lua_pushnil(L);
        // lua_next pops a key and pushes the next key with its value, so each round must end with
        // only the key left on top. Teams come in table order, which Lua does not define.
        while (lua_next(L, 1) != 0) {  // key, value
            const int kt = lua_type(L, -2);
            // The keys 7 and "7" both become the text "7", so a table that has both gives two
            // entries for that team. A lineup must be a real string; a number is refused, although
            // Lua could convert it.
            if ((kt != LUA_TSTRING && kt != LUA_TNUMBER) || lua_type(L, -1) != LUA_TSTRING) {
                // Takes key and value off first, so the error is raised without leftovers on the
                // stack.
                lua_pop(L, 2);
                throw std::invalid_argument("bad argument #1 to 'SaveTeamCfgWithData' (team id to lineup text expected)");
            }
            lua_pushvalue(L, -2);  // key, value, key copy: tostring on the copy keeps lua_next's key intact
            // Copied into a string of its own, because Lua's pointer is only sure to hold while
            // the value is on the stack.
            std::string team = lua_tostring(L, -1);
            lua_pop(L, 1);
            content.emplace_back(std::move(team), lua_tostring(L, -1));
            // Drops the value and leaves the key for the next lua_next.
            lua_pop(L, 1);
        }
        // Reached only when every pair has passed the checks, so one bad entry means that nothing
        // is saved.
        LuaSaveFilePanel::SaveTeamCfgWithData(std::move(content));
        return 0;
    } catch (const std::exception& e) {
        error = e.what();
    }
    lua_pushlstring(L, error.data(), error.size());
    return lua_error(L);
}

// SaveTeamCfgWithData is bound raw, because it walks its table on the Lua stack and raises its own
// error; ImportFromCSV takes no arguments and uses the ordinary wrapper.
void BindSaveFilePanel(lua_State* L) {
    bindings::Class<LuaSaveFilePanel>(L, "LuaSaveFilePanel")
        .Base<engine::Component>()
        .StaticRaw("SaveTeamCfgWithData", &SaveTeamCfgWithData)
        .Static("ImportFromCSV", [] { return LuaSaveFilePanel::ImportFromCSV(); });
}

}  // namespace

// Adds one binder under the name "map"; its body works on the Lua state that the registry passes
// in.
void AddMapBinders(bindings::BinderRegistry& reg) {
    reg.Add("map", [](lua_State* L) {
        BindRecords(L);
        BindAssets(L);
        BindMap(L);
        BindComponents(L);
        BindTools(L);
        // Must come after BindRecords, which makes the GameTileData class table that the nested
        // TileType enumeration is written into.
        BindEnums(L);
        BindSaveFilePanel(L);
    });
}
