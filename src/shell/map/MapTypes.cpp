/*
 * Describes the classes of the map model as data and uses those descriptions to turn objects into
 * JSON and back. FieldIO knows how one member type is stored, F wraps it with a member pointer
 * into get and set functions, and TheTable collects the resulting fields for each class once, on
 * first use. TypeDescription::Write and Read then walk those fields for an object passed as an
 * untyped pointer, and lists of records lead back through MapTypes::Of into the same table. Input
 * that does not fit is reported by an exception that carries the path of the value.
 */
#include "shell/map/MapTypes.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <typeindex>

#include "shell/map/GameMapData.h"
#include "shell/map/GameObjData.h"
#include "shell/map/GlobalTriggerEffect.h"
#include "shell/map/MapInfo.h"
#include "shell/map/TileAssetHolder.h"
#include "shell/map/TileObjTemplate.h"

namespace TileMapEditor {
namespace {

// The path grows while reading goes down, so with a starting path of "map" a bad entry is reported
// as "map.dataList[2].id: expected an integer, got true". Being noreturn, it lets ReadInt end
// without a return statement.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw std::invalid_argument(path + ": " + what);
}

// A class without a line below still compiles with the general case, so give each new class its
// own line. CreateAsset and Find compare these names in full, prefix included: "Trigger" alone
// matches nothing.
template <class T>
constexpr std::string_view kName = "";
template <> constexpr std::string_view kName<GameMapData> = "TileMapEditor.GameMapData";
template <> constexpr std::string_view kName<GameTileData> = "TileMapEditor.GameTileData";
template <> constexpr std::string_view kName<GameObjDataObject> = "TileMapEditor.GameObjDataObject";
template <> constexpr std::string_view kName<EventCount> = "TileMapEditor.EventCount";
template <> constexpr std::string_view kName<Trigger> = "TileMapEditor.Trigger";
template <> constexpr std::string_view kName<TriggerEffect> = "TileMapEditor.TriggerEffect";
template <> constexpr std::string_view kName<TriggerEffectData> = "TileMapEditor.TriggerEffectData";
template <> constexpr std::string_view kName<TriggerRuleCheck> = "TileMapEditor.TriggerRuleCheck";
template <> constexpr std::string_view kName<CheckRule> = "TileMapEditor.CheckRule";
template <> constexpr std::string_view kName<Effect> = "TileMapEditor.Effect";
template <> constexpr std::string_view kName<GameObjData> = "TileMapEditor.GameObjData";
template <> constexpr std::string_view kName<TileAssetHolder> = "TileMapEditor.TileAssetHolder";
template <> constexpr std::string_view kName<MapInfo> = "MapInfo";
template <> constexpr std::string_view kName<TileObjTemplate> = "TileObjTemplate";
template <> constexpr std::string_view kName<GlobalTriggerEffect> = "GlobalTriggerEffect";

// Accepts only numbers stored as integers: 3 passes, 3.0 is refused. 2147483647 is the largest
// value taken, and 2147483648 fails instead of wrapping round to a negative number.
std::int32_t ReadInt(const Json& v, const std::string& path) {
    if (v.is_number_integer() || v.is_number_unsigned()) {
        // Unsigned values are compared as 64-bit unsigned first, because one above the signed
        // 64-bit maximum would turn negative in get<int64_t> and could slip past the upper bound.
        if (v.is_number_unsigned() ? v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                                   : (v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                      v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()))
            return static_cast<std::int32_t>(v.get<std::int64_t>());
        Fail(path, "out of the 32-bit range: " + v.dump());
    }
    Fail(path, "expected an integer, got " + v.dump());
}

// Takes integers as well as fractions. The range is checked on the double before the cast, since
// converting a double beyond the float range is undefined: 1e39 is refused here, while 0.1 is just
// rounded to the nearest float.
float ReadFloat(const Json& v, const std::string& path) {
    if (!v.is_number()) Fail(path, "expected a number, got " + v.dump());
    double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) Fail(path, "not a finite 32-bit float");
    return static_cast<float>(d);
}

// Callers use this for its check and then index the value themselves. The length must match
// exactly, so a third number in a two-part vector is an error, not ignored; the type of the
// entries is left to ReadInt and ReadFloat.
const Json& Element(const Json& v, std::size_t n, const std::string& path) {
    if (!v.is_array() || v.size() != n) Fail(path, "expected an array of " + std::to_string(n) + " numbers, got " + v.dump());
    return v;
}

// Per member type: its kind, how it is stored, and how it is read back.
template <class M>
struct FieldIO;

// In every FieldIO, Set returns the new value and leaves storing it to the caller. When it throws,
// the member has not been touched yet.
template <>
struct FieldIO<std::int32_t> {
    static constexpr FieldKind kKind = FieldKind::Int;
    static Json Get(const std::int32_t& m, const IdOfAsset&) { return m; }
    static std::int32_t Set(const Json& v, const ResolveReference&, const std::string& p) { return ReadInt(v, p); }
};

template <>
struct FieldIO<bool> {
    static constexpr FieldKind kKind = FieldKind::Bool;
    static Json Get(const bool& m, const IdOfAsset&) { return m; }
    // Numbers are not converted: 0 and 1 are refused, only true and false pass.
    static bool Set(const Json& v, const ResolveReference&, const std::string& p) {
        if (!v.is_boolean()) Fail(p, "expected true or false, got " + v.dump());
        return v.get<bool>();
    }
};

template <>
struct FieldIO<std::string> {
    static constexpr FieldKind kKind = FieldKind::String;
    static Json Get(const std::string& m, const IdOfAsset&) { return m; }
    static std::string Set(const Json& v, const ResolveReference&, const std::string& p) {
        if (!v.is_string()) Fail(p, "expected a string, got " + v.dump());
        return v.get<std::string>();
    }
};

// Null and the empty string stay apart in both directions: null stands for no value, while an
// empty string is a value of its own.
template <>
struct FieldIO<std::optional<std::string>> {
    static constexpr FieldKind kKind = FieldKind::String;
    static constexpr bool kNullable = true;
    static Json Get(const std::optional<std::string>& m, const IdOfAsset&) { return m ? Json(*m) : Json(nullptr); }
    static std::optional<std::string> Set(const Json& v, const ResolveReference& r, const std::string& p) {
        if (v.is_null()) return std::nullopt;
        // Null is handled above, so the plain string reader can refuse everything else that is not
        // a string.
        return FieldIO<std::string>::Set(v, r, p);
    }
};

template <>
struct FieldIO<Vector2Int> {
    static constexpr FieldKind kKind = FieldKind::Vector2Int;
    static Json Get(const Vector2Int& m, const IdOfAsset&) { return Json::array({m.x, m.y}); }
    // The length is checked before v[0] and v[1] are read. The index is added to the path, so a
    // bad second number of pos is reported at "pos[1]".
    static Vector2Int Set(const Json& v, const ResolveReference&, const std::string& p) {
        Element(v, 2, p);
        return {ReadInt(v[0], p + "[0]"), ReadInt(v[1], p + "[1]")};
    }
};

template <>
struct FieldIO<Vector3Int> {
    static constexpr FieldKind kKind = FieldKind::Vector3Int;
    static Json Get(const Vector3Int& m, const IdOfAsset&) { return Json::array({m.x, m.y, m.z}); }
    static Vector3Int Set(const Json& v, const ResolveReference&, const std::string& p) {
        Element(v, 3, p);
        return {ReadInt(v[0], p + "[0]"), ReadInt(v[1], p + "[1]"), ReadInt(v[2], p + "[2]")};
    }
};

template <>
struct FieldIO<engine::Vector3> {
    static constexpr FieldKind kKind = FieldKind::Vector3;
    static Json Get(const engine::Vector3& m, const IdOfAsset&) { return Json::array({m.x, m.y, m.z}); }
    static engine::Vector3 Set(const Json& v, const ResolveReference&, const std::string& p) {
        Element(v, 3, p);
        return {ReadFloat(v[0], p + "[0]"), ReadFloat(v[1], p + "[1]"), ReadFloat(v[2], p + "[2]")};
    }
};

// Applies to members declared with an enum class. They are stored as their number, and Set checks
// only that it fits 32 bits: a number without a matching member is kept and written back
// unchanged. The target comes from EnumInfoOf, so the enumeration needs a specialisation there.
template <class E>
    requires std::is_enum_v<E>
struct FieldIO<E> {
    static constexpr FieldKind kKind = FieldKind::Enum;
    static std::string_view Target() { return EnumInfoOf<E>().name; }
    static Json Get(const E& m, const IdOfAsset&) { return static_cast<std::int32_t>(m); }
    static E Set(const Json& v, const ResolveReference&, const std::string& p) { return static_cast<E>(ReadInt(v, p)); }
};

// The JSON holds the id of the asset, not its content. The idOf and resolve functions passed in by
// the caller translate between asset and id.
template <class A>
struct FieldIO<AssetRef<A>> {
    static constexpr FieldKind kKind = FieldKind::Reference;
    static constexpr bool kNullable = true;
    static std::string_view Target() { return kName<A>; }
    static Json Get(const AssetRef<A>& m, const IdOfAsset& idOf) { return m ? Json(idOf(*m.get())) : Json(nullptr); }
    static AssetRef<A> Set(const Json& v, const ResolveReference& resolve, const std::string& p) {
        if (v.is_null()) return {};
        if (!v.is_string()) Fail(p, "expected an asset id or null, got " + v.dump());
        // Ends in an empty reference, not an error, in three cases: no resolve function was
        // passed, it returned null, or it returned an asset of another class, which the dynamic
        // cast turns into null. The wanted type name and the path are handed over so that resolve
        // can report a problem itself.
        auto asset = resolve ? resolve(v.get<std::string>(), kName<A>, p) : nullptr;
        return AssetRef<A>(std::dynamic_pointer_cast<A>(asset));
    }
};

// Must run only when a value is read or written, not while the table is being built: entering
// TheTable again during its own initialisation is undefined. The get and set functions keep to
// this, as they merely store a member pointer until they are called.
template <class R>
const TypeDescription& RecordDescription() {
    return MapTypes::Of<R>();
}

// Lists: ints, inline records or references; null when the list is nothing.
template <class E>
struct ListElement {
    // This general case reports IntList for whatever element type lands here, so a list of
    // anything but integers needs a specialisation of its own.
    static constexpr FieldKind kKind = FieldKind::IntList;
    static std::string_view Target() { return ""; }
    static Json Get(const E& e, const IdOfAsset& idOf) { return FieldIO<E>::Get(e, idOf); }
    static E Set(const Json& v, const ResolveReference& r, const std::string& p) { return FieldIO<E>::Set(v, r, p); }
};

// Records are stored inline, as a nested object per entry. A null entry is kept as null both ways,
// so the entries after it keep their positions.
template <class R>
struct ListElement<std::shared_ptr<R>> {
    static constexpr FieldKind kKind = FieldKind::RecordList;
    static std::string_view Target() { return kName<R>; }
    static Json Get(const std::shared_ptr<R>& e, const IdOfAsset& idOf) {
        return e ? RecordDescription<R>().Write(e.get(), idOf) : Json(nullptr);
    }
    static std::shared_ptr<R> Set(const Json& v, const ResolveReference& r, const std::string& p) {
        if (v.is_null()) return nullptr;
        // Each entry becomes a new object, not an update of the record that was in the list
        // before. Fields missing from the JSON therefore have the values the default constructor
        // gives them.
        auto out = std::make_shared<R>();
        RecordDescription<R>().Read(out.get(), v, r, p);
        return out;
    }
};

template <class A>
struct ListElement<AssetRef<A>> {
    static constexpr FieldKind kKind = FieldKind::ReferenceList;
    static std::string_view Target() { return kName<A>; }
    static Json Get(const AssetRef<A>& e, const IdOfAsset& idOf) { return FieldIO<AssetRef<A>>::Get(e, idOf); }
    // A missing entry is kept as an empty reference, so the list keeps its length and order.
    static AssetRef<A> Set(const Json& v, const ResolveReference& r, const std::string& p) {
        return FieldIO<AssetRef<A>>::Set(v, r, p);
    }
};

// Tells a missing list from an empty one: no list is written as null, an empty list as [], and
// each is read back as what it was.
template <class E>
struct FieldIO<OptionalList<E>> {
    static constexpr FieldKind kKind = ListElement<E>::kKind;
    static constexpr bool kNullable = true;
    static std::string_view Target() { return ListElement<E>::Target(); }
    static Json Get(const OptionalList<E>& m, const IdOfAsset& idOf) {
        if (!m) return nullptr;
        Json out = Json::array();
        for (const E& e : *m) out.push_back(ListElement<E>::Get(e, idOf));
        return out;
    }
    static OptionalList<E> Set(const Json& v, const ResolveReference& r, const std::string& p) {
        if (v.is_null()) return nullptr;
        if (!v.is_array()) Fail(p, "expected an array or null, got " + v.dump());
        // The new list is filled completely before it is returned. If entry 3 is bad, the
        // exception leaves with the path ending in "[3]" and the member still holds its old list.
        auto out = NewList<E>();
        for (std::size_t i = 0; i < v.size(); ++i) out->push_back(ListElement<E>::Set(v[i], r, p + "[" + std::to_string(i) + "]"));
        return out;
    }
};

// Looks for kNullable in the FieldIO of the member type, so a specialisation states it only when
// null is allowed; leaving it out means null is refused.
template <class M>
constexpr bool NullableOf() {
    if constexpr (requires { FieldIO<M>::kNullable; }) return FieldIO<M>::kNullable;
    else return false;
}

// Works the same way for Target: enums, references and lists provide one, while plain values such
// as integers and strings do not declare it.
template <class M>
std::string TargetOf() {
    if constexpr (requires { FieldIO<M>::Target(); }) return std::string(FieldIO<M>::Target());
    else return "";
}

// Lets a table entry be written as {"label"} or {"", RO}. The label comes first, so an entry with
// markings alone has to pass an empty label.
struct Opt {
    std::string label;
    unsigned markings = kNoMarking;
};

// A field stored as its member's type.
template <class T, class M>
FieldDescription F(std::string name, M T::*member, Opt opt = {}) {
    FieldDescription f;
    f.name = std::move(name);
    f.kind = FieldIO<M>::kKind;
    f.target = TargetOf<M>();
    f.label = std::move(opt.label);
    // The markings are only recorded here. Neither get nor set looks at them, so Write emits
    // hidden fields and Read changes read-only ones like any others.
    f.markings = opt.markings;
    f.nullable = NullableOf<M>();
    // Both functions cast the untyped pointer straight to T, with no check possible at run time.
    // The object passed in must really be a T, which holds as long as a description is used only
    // with objects of its own class.
    f.get = [member](const void* o, const IdOfAsset& idOf) { return FieldIO<M>::Get(static_cast<const T*>(o)->*member, idOf); };
    f.set = [member](void* o, const Json& v, const ResolveReference& r, const std::string& p) {
        static_cast<T*>(o)->*member = FieldIO<M>::Set(v, r, p);
    };
    return f;
}

// A 32-bit integer field whose values name members of `enumName`.
template <class T>
FieldDescription EnumField(std::string name, std::int32_t T::*member, std::string enumName, Opt opt = {}) {
    // Keeps the integer get and set made by F and changes only how the field is presented. A
    // number outside the enumeration is therefore read without error. The given name should be one
    // that FindEnum knows, such as "ObjUIType".
    FieldDescription f = F(std::move(name), member, std::move(opt));
    f.kind = FieldKind::Enum;
    f.target = std::move(enumName);
    return f;
}

// A list field that starts empty and is never nothing: null is refused.
template <class T, class E>
FieldDescription NonNullList(std::string name, OptionalList<E> T::*member, Opt opt = {}) {
    // Starts from F for the name, kind, target, label and markings, then replaces both functions,
    // since the ones F makes would let null through.
    FieldDescription f = F(std::move(name), member, std::move(opt));
    f.nullable = false;
    f.get = [member](const void* o, const IdOfAsset& idOf) {
        const OptionalList<E>& list = static_cast<const T*>(o)->*member;
        // A member without a list is written as [], so what Write produces for this field is
        // accepted again by the setter below.
        return list ? FieldIO<OptionalList<E>>::Get(list, idOf) : Json::array();
    };
    f.set = [member](void* o, const Json& v, const ResolveReference& r, const std::string& p) {
        // Has to come before the general list reader, which would take null as a valid missing
        // list.
        if (v.is_null()) Fail(p, "expected an array, got null");
        static_cast<T*>(o)->*member = FieldIO<OptionalList<E>>::Set(v, r, p);
    };
    return f;
}

// The braces fill the members of TypeDescription by position, with the fields last, although they
// come earlier in the parameter list so that menu and defaultName can be left out.
template <class T>
TypeDescription Type(TypeKind kind, std::vector<FieldDescription> fields, std::string menu = "",
                     std::string defaultName = "") {
    return {std::string(kName<T>), kind, std::move(menu), std::move(defaultName), std::move(fields)};
}

constexpr unsigned RO = kReadOnly;
constexpr unsigned HID = kHidden;

// The two vectors belong together: entry i of classes is the C++ class described by entry i of
// types. Fill them only through Add.
struct Table {
    std::vector<TypeDescription> types;
    std::vector<std::type_index> classes;  // index-aligned with types

    // T supplies the class key, while the name in d comes from the Type call, so both must be
    // given the same class: Add<Effect>(Type<Effect>(...)).
    template <class T>
    void Add(TypeDescription d) {
        types.push_back(std::move(d));
        classes.emplace_back(typeid(T));
    }
};

// Built once, on the first call, and constant from then on; the language makes concurrent first
// calls wait for it. Because the vector no longer grows after that, references and pointers to its
// entries stay valid, and Lookup, Find and All rely on this.
const Table& TheTable() {
    static const Table table = [] {
        Table t;
        // In this and the following entries the strings are the JSON keys that Write emits and
        // Read accepts. Renaming one makes Read refuse data that still has the old key, even if
        // the C++ member keeps its name. The order of the fields is the order in which Write
        // visits them.
        t.Add<GameMapData>(Type<GameMapData>(
            TypeKind::Asset,
            {F("mapName", &GameMapData::mapName), F("mapId", &GameMapData::mapId),
             F("mapNameId", &GameMapData::mapNameId, {"", RO}), F("mapInfoId", &GameMapData::mapInfoId, {"", RO}),
             F("unlockBarrierId", &GameMapData::unlockBarrierId, {"", RO}),
             F("boxCount", &GameMapData::boxCount, {"", RO}), F("bigBoxCount", &GameMapData::bigBoxCount, {"", RO}),
             F("preMapId", &GameMapData::preMapId, {"", RO}), F("type", &GameMapData::type, {"", RO}),
             F("haveFog", &GameMapData::haveFog, {"", RO}),
             F("haveSpecialSightRule", &GameMapData::haveSpecialSightRule, {"", RO}),
             F("unFogObjId", &GameMapData::unFogObjId, {"", RO}), F("moveOnIce", &GameMapData::moveOnIce, {"", RO}),
             F("passByEventCount", &GameMapData::passByEventCount, {"", RO}),
             F("startPos", &GameMapData::startPos, {"", RO}), F("startDir", &GameMapData::startDir, {"", RO}),
             NonNullList("dataList", &GameMapData::dataList), NonNullList("objList", &GameMapData::objList, {"", RO}),
             NonNullList("eventList", &GameMapData::eventList, {"", HID}),
             NonNullList("eventListData", &GameMapData::eventListData),
             NonNullList("eventCountList", &GameMapData::eventCountList, {"", RO})},
            "", std::string(GameMapData::kDefaultName)));
        // tileType uses the name with its owner in front, exactly as it stands in the enumeration
        // tables.
        t.Add<GameTileData>(Type<GameTileData>(
            TypeKind::Record,
            {F("id", &GameTileData::id), F("pos", &GameTileData::pos), F("ipos", &GameTileData::ipos),
             F("canPass", &GameTileData::canPass), EnumField("tileType", &GameTileData::tileType, "GameTileData.TileType"),
             F("tag", &GameTileData::tag), F("assetIndex", &GameTileData::assetIndex)}));
        // Every field is read-only for the editor except dynamicLevel. The markings are bits, so
        // objPosition, objRotation and objScale combine two of them with |.
        t.Add<GameObjDataObject>(Type<GameObjDataObject>(
            TypeKind::Record,
            {F("id", &GameObjDataObject::id, {"", RO}), F("canPass", &GameObjDataObject::canPass, {"", RO}),
             F("visible", &GameObjDataObject::visible, {"", RO}),
             F("isRewardBox", &GameObjDataObject::isRewardBox, {"", RO}),
             F("isHpSpring", &GameObjDataObject::isHpSpring, {"", RO}), F("ipos", &GameObjDataObject::ipos, {"", RO}),
             F("assetPath", &GameObjDataObject::assetPath, {"", RO}),
             F("assetName", &GameObjDataObject::assetName, {"", RO}),
             EnumField("uiShowType", &GameObjDataObject::uiShowType, "ObjUIType", {"", RO}),
             F("uiParams", &GameObjDataObject::uiParams, {"", RO}),
             F("skeletonEffect", &GameObjDataObject::skeletonEffect, {"", RO}),
             F("isEffectShow", &GameObjDataObject::isEffectShow, {"", RO}), F("layer", &GameObjDataObject::layer, {"", RO}),
             F("isHideOriginSprite", &GameObjDataObject::isHideOriginSprite, {"", RO}),
             F("isShowEffectOnRemove", &GameObjDataObject::isShowEffectOnRemove, {"", RO}),
             F("triggerEffects", &GameObjDataObject::triggerEffects, {"", RO}),
             F("removeAfterTriggerIsOver", &GameObjDataObject::removeAfterTriggerIsOver, {"", RO}),
             F("layerFix", &GameObjDataObject::layerFix, {"", RO}),
             F("overridePosition", &GameObjDataObject::overridePosition, {"", RO}),
             F("objPosition", &GameObjDataObject::objPosition, {"", RO | HID}),
             F("objRotation", &GameObjDataObject::objRotation, {"", RO | HID}),
             F("objScale", &GameObjDataObject::objScale, {"", RO | HID}),
             F("dynamicLevel", &GameObjDataObject::dynamicLevel)}));
        t.Add<EventCount>(Type<EventCount>(TypeKind::Record,
                                           {F("mapId", &EventCount::mapId, {"", HID}), F("id", &EventCount::id),
                                            F("name", &EventCount::name), F("value", &EventCount::value)}));
        // Asset types also pass a menu path and a default asset name; records and components leave
        // both at their defaults.
        t.Add<Trigger>(Type<Trigger>(TypeKind::Asset,
                                     {F("id", &Trigger::id), F("type", &Trigger::type), F("intParams", &Trigger::intParams),
                                      F("exportStr", &Trigger::exportStr, {"", HID})},
                                     "六边形地图编辑/触发", std::string(Trigger::kDefaultName)));
        // The references and the hidden id fields are separate keys. Read sets each from its own
        // value and does not work out one from the other.
        t.Add<TriggerEffect>(Type<TriggerEffect>(
            TypeKind::Asset,
            {F("id", &TriggerEffect::id), F("trigger", &TriggerEffect::trigger), F("effects", &TriggerEffect::effects),
             F("preCheck", &TriggerEffect::preCheck), F("countTime", &TriggerEffect::countTime),
             F("triggerId", &TriggerEffect::triggerId, {"", HID}), F("effectsIds", &TriggerEffect::effectsIds, {"", HID}),
             F("checkRuleId", &TriggerEffect::checkRuleId, {"", HID})},
            "六边形地图编辑/触发器", std::string(TriggerEffect::kDefaultName)));
        t.Add<TriggerEffectData>(Type<TriggerEffectData>(
            TypeKind::Record,
            {F("id", &TriggerEffectData::id, {"", RO}), F("countTime", &TriggerEffectData::countTime, {"", RO}),
             F("trigger", &TriggerEffectData::trigger, {"", RO}), F("effects", &TriggerEffectData::effects, {"", RO}),
             F("checkRule", &TriggerEffectData::checkRule, {"", RO})}));
        t.Add<TriggerRuleCheck>(Type<TriggerRuleCheck>(
            TypeKind::Asset,
            {F("id", &TriggerRuleCheck::id, {"条件检测器"}), NonNullList("rules", &TriggerRuleCheck::rules),
             F("effect", &TriggerRuleCheck::effect), F("needServerCheck", &TriggerRuleCheck::needServerCheck, {"", HID})},
            "六边形地图编辑/条件检测", std::string(TriggerRuleCheck::kDefaultName)));
        // type and compareType are plain 32-bit members, so their enumerations have to be named by
        // hand. F can find the target by itself only when the member is declared as an enum class.
        t.Add<CheckRule>(Type<CheckRule>(
            TypeKind::Record,
            {EnumField("type", &CheckRule::type, "RuleCheckType", {"检测条件"}), F("targetId", &CheckRule::targetId),
             F("targetValue", &CheckRule::targetValue), EnumField("compareType", &CheckRule::compareType, "CompareType")}));
        t.Add<Effect>(Type<Effect>(
            TypeKind::Asset,
            {F("id", &Effect::id), F("onlyClient", &Effect::onlyClient, {"", HID}),
             EnumField("type", &Effect::type, "EffectType"), F("relatedId", &Effect::relatedId),
             F("stringParam", &Effect::stringParam), F("intParams", &Effect::intParams),
             F("exportStr", &Effect::exportStr, {"", HID})},
            "六边形地图编辑/效果", std::string(Effect::kDefaultName)));
        // Components of the editing scene: described for the editor's field lists.
        FieldDescription templateField;
        // Has no get and no set, so it serves the field list alone: Write skips it and Read
        // refuses its key as unknown.
        templateField.name = "template";
        templateField.kind = FieldKind::ComponentRef;
        templateField.target = "TileObjTemplate";
        templateField.nullable = true;
        // Shares many field names with GameObjDataObject but marks them differently: id, canPass
        // and visible, for example, are open for editing here and read-only there. A change to one
        // list does not reach the other.
        t.Add<GameObjData>(Type<GameObjData>(
            TypeKind::Component,
            {templateField, F("id", &GameObjData::id), F("canPass", &GameObjData::canPass),
             F("visible", &GameObjData::visible), F("isRewardBox", &GameObjData::isRewardBox),
             F("isHpSpring", &GameObjData::isHpSpring), F("dynamicLevel", &GameObjData::dynamicLevel),
             F("ipos", &GameObjData::ipos, {"", RO}), F("assetPath", &GameObjData::assetPath, {"", RO}),
             F("assetName", &GameObjData::assetName, {"", RO}),
             F("skeletonEffect", &GameObjData::skeletonEffect, {"", RO}),
             F("isEffectShow", &GameObjData::isEffectShow, {"", RO}),
             F("isHideOriginSprite", &GameObjData::isHideOriginSprite, {"", RO}),
             F("isShowEffectOnRemove", &GameObjData::isShowEffectOnRemove, {"", RO}),
             EnumField("uiShowType", &GameObjData::uiShowType, "ObjUIType"),
             F("uiParams", &GameObjData::uiParams, {"", HID}), F("triggerEffects", &GameObjData::triggerEffects),
             F("removeAfterTriggerIsOver", &GameObjData::removeAfterTriggerIsOver),
             F("layerFix", &GameObjData::layerFix, {"", RO}),
             F("overridePosition", &GameObjData::overridePosition, {"", RO}),
             F("objPosition", &GameObjData::objPosition, {"", HID}), F("objRotation", &GameObjData::objRotation, {"", HID}),
             F("objScale", &GameObjData::objScale, {"", HID}), F("layer", &GameObjData::layer, {"", HID})}));
        // Only startId is read-only here, whereas GameMapData marks the settings of the same names
        // read-only, apart from mapId. Ranges mentioned in a label are text for the user: the
        // reader checks startDir for 32 bits, not for 1 to 6.
        t.Add<MapInfo>(Type<MapInfo>(
            TypeKind::Component,
            {F("mapId", &MapInfo::mapId, {"地图ID"}), F("type", &MapInfo::type, {"类型：1 秘境 2 迷宫"}),
             F("startId", &MapInfo::startId, {"初始格ID", RO}), F("mapNameId", &MapInfo::mapNameId, {"地图名称ID"}),
             F("mapInfoId", &MapInfo::mapInfoId, {"地图描述ID"}),
             F("unlockBarrierId", &MapInfo::unlockBarrierId, {"解锁前置关卡"}),
             F("boxCount", &MapInfo::boxCount, {"小进度宝箱数量"}), F("bigBoxCount", &MapInfo::bigBoxCount, {"大进度宝箱数量"}),
             F("preMapId", &MapInfo::preMapId, {"前置地图ID"}), F("haveFog", &MapInfo::haveFog, {"是否有迷雾"}),
             F("haveSpecialSightRule", &MapInfo::haveSpecialSightRule, {"是否有特殊视野规则"}),
             F("unFogObjId", &MapInfo::unFogObjId, {"击杀特定敌人解除迷雾"}),
             F("startDir", &MapInfo::startDir, {"马车初始朝向(顺时针1-6)"}),
             F("moveOnIce", &MapInfo::moveOnIce, {"是否在冰面上移动"}),
             F("passByEventCount", &MapInfo::passByEventCount, {"触发计数器是否不视为陷阱（不停止）"})}));
        t.Add<TileObjTemplate>(Type<TileObjTemplate>(
            TypeKind::Component,
            {F("canPass", &TileObjTemplate::canPass, {"格子连通性:"}), F("trigger", &TileObjTemplate::trigger)}));
        FieldDescription tileAsset;
        // Like the template field above, this one is filled by hand and has no get or set, so its
        // value does not take part in Read or Write.
        tileAsset.name = "tileAsset";
        tileAsset.kind = FieldKind::AssetAny;
        tileAsset.nullable = true;
        t.Add<TileAssetHolder>(Type<TileAssetHolder>(TypeKind::Component, {tileAsset}));
        t.Add<GlobalTriggerEffect>(Type<GlobalTriggerEffect>(
            TypeKind::Component, {NonNullList("triggerEffectList", &GlobalTriggerEffect::triggerEffectList)}));
        return t;
    }();
    return table;
}

// Searches by C++ class, not by name, so the result does not depend on the kName lines.
template <class T>
const TypeDescription& Lookup() {
    const Table& t = TheTable();
    for (std::size_t i = 0; i < t.classes.size(); ++i)
        if (t.classes[i] == std::type_index(typeid(T))) return t.types[i];
    // A different exception type from the one Fail throws: this means a class was never added to
    // the table, not that the input was bad.
    throw std::logic_error("no description for " + std::string(kName<T>));
}

}  // namespace

// The static inside is separate for each T, so the search runs once per class and later calls
// return the stored reference. If Lookup throws, the static stays unset and the next call searches
// again.
template <class T>
const TypeDescription& MapTypes::Of() {
    static const TypeDescription& d = Lookup<T>();
    return d;
}

// The body of Of is visible only in this source file, so other source files can link only to the
// classes instantiated here. A new class needs a line here, a kName line and an Add in TheTable.
template const TypeDescription& MapTypes::Of<GameMapData>();
template const TypeDescription& MapTypes::Of<GameTileData>();
template const TypeDescription& MapTypes::Of<GameObjDataObject>();
template const TypeDescription& MapTypes::Of<EventCount>();
template const TypeDescription& MapTypes::Of<Trigger>();
template const TypeDescription& MapTypes::Of<TriggerEffect>();
template const TypeDescription& MapTypes::Of<TriggerEffectData>();
template const TypeDescription& MapTypes::Of<TriggerRuleCheck>();
template const TypeDescription& MapTypes::Of<CheckRule>();
template const TypeDescription& MapTypes::Of<Effect>();
template const TypeDescription& MapTypes::Of<GameObjData>();
template const TypeDescription& MapTypes::Of<MapInfo>();
template const TypeDescription& MapTypes::Of<TileObjTemplate>();
template const TypeDescription& MapTypes::Of<TileAssetHolder>();
template const TypeDescription& MapTypes::Of<GlobalTriggerEffect>();

// Lists the types in the order of the Add calls; the view stays valid because the table is static.
std::span<const TypeDescription> MapTypes::All() { return TheTable().types; }

// Needs the full name, such as "TileMapEditor.Effect", and returns nullptr for an unknown one. The
// pointer leads into the static table and must not be deleted.
const TypeDescription* MapTypes::Find(std::string_view name) {
    for (const TypeDescription& d : TheTable().types)
        if (d.name == name) return &d;
    return nullptr;
}

// Covers the five classes registered with TypeKind::Asset. Names of records and components give
// nullptr just like unknown names, so check the result. A new asset class needs a branch here and
// one in AssetTypeName.
std::shared_ptr<engine::Asset> MapTypes::CreateAsset(std::string_view typeName, std::string assetName) {
    if (typeName == kName<GameMapData>) return std::make_shared<GameMapData>(std::move(assetName));
    if (typeName == kName<Trigger>) return std::make_shared<Trigger>(std::move(assetName));
    if (typeName == kName<TriggerEffect>) return std::make_shared<TriggerEffect>(std::move(assetName));
    if (typeName == kName<TriggerRuleCheck>) return std::make_shared<TriggerRuleCheck>(std::move(assetName));
    if (typeName == kName<Effect>) return std::make_shared<Effect>(std::move(assetName));
    return nullptr;
}

// The reverse of CreateAsset, decided by the object's dynamic type. A class derived from one of
// these would be reported under the name of its base, and any other asset yields an empty name.
std::string_view MapTypes::AssetTypeName(const engine::Asset& asset) {
    if (dynamic_cast<const GameMapData*>(&asset)) return kName<GameMapData>;
    if (dynamic_cast<const Trigger*>(&asset)) return kName<Trigger>;
    if (dynamic_cast<const TriggerEffect*>(&asset)) return kName<TriggerEffect>;
    if (dynamic_cast<const TriggerRuleCheck*>(&asset)) return kName<TriggerRuleCheck>;
    if (dynamic_cast<const Effect*>(&asset)) return kName<Effect>;
    return "";
}

// The switch has no default, which lets compilers warn when a new FieldKind is not handled.
std::string_view FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Int: return "int";
        case FieldKind::Bool: return "bool";
        case FieldKind::String: return "string";
        case FieldKind::Vector2Int: return "vector2int";
        case FieldKind::Vector3Int: return "vector3int";
        case FieldKind::Vector3: return "vector3";
        case FieldKind::IntList: return "intList";
        case FieldKind::Enum: return "enum";
        case FieldKind::RecordList: return "recordList";
        case FieldKind::Reference: return "reference";
        case FieldKind::ReferenceList: return "referenceList";
        case FieldKind::ComponentRef: return "component";
        case FieldKind::AssetAny: return "asset";
    }
    // Reached only when the value is none of the enumerators listed above.
    return "unknown";
}

// Exact match on the JSON key; nullptr if the type has no such field. The pointer is valid as long
// as this description is.
const FieldDescription* TypeDescription::Field(std::string_view fieldName) const {
    for (const FieldDescription& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

Json TypeDescription::Write(const void* object, const IdOfAsset& idOf) const {
    Json out = Json::object();
    // Fields without a getter are left out, so the result holds no key that Read would refuse for
    // lack of a setter.
    for (const FieldDescription& f : fields)
        if (f.get) out[f.name] = f.get(object, idOf);
    return out;
}

// Updates an existing object in place: fields whose key is absent keep their current value.
// Nothing is rolled back on failure. Reading {"boxCount": 4, "haveFog": 1} into a MapInfo sets
// boxCount to 4 and then throws at haveFog, so a caller that needs all or nothing should read into
// a fresh object.
void TypeDescription::Read(void* object, const Json& values, const ResolveReference& resolve,
                           const std::string& path) const {
    if (!values.is_object()) Fail(path, "expected an object of " + name + " fields, got " + values.dump());
    for (const auto& [key, value] : values.items()) {
        const FieldDescription* f = Field(key);
        // An unknown key is an error, so a misspelt field name is reported with its path and not
        // silently dropped. Fields that exist only for the editor's lists have no setter and end
        // here too.
        if (!f || !f->set) Fail(path + "." + key, "unknown field of " + name);
        f->set(object, value, resolve, path + "." + key);
    }
}

}  // namespace TileMapEditor
