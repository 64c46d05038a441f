#pragma once
// One description per map type, as data: its name, what it is (asset,
// record stored inline, or component), its editor menu entry and default
// asset name, and its fields in order with their kind, editor label and
// markings. The asset format, the packer's checks and the editor's field
// lists are all derived from it. Field accessors take the object untyped;
// MapTypes hands out descriptions only together with their C++ type.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Asset;
}

namespace TileMapEditor {

using Json = nlohmann::ordered_json;

enum class FieldKind {
    Int,            // 32-bit integer
    Bool,
    String,         // a string that may be nothing (null)
    Vector2Int,     // [x, y]
    Vector3Int,     // [x, y, z]
    Vector3,        // [x, y, z], floating point
    IntList,        // [n, ...] or nothing
    Enum,           // a 32-bit integer naming a member of `target`
    RecordList,     // records of type `target`, stored inline
    Reference,      // an asset id of an asset of type `target`, or nothing
    ReferenceList,  // asset ids, or nothing
    ComponentRef,   // another component of the editing scene (not stored in assets)
    AssetAny,       // any engine asset, by its path
};
std::string_view FieldKindName(FieldKind kind);

enum Marking : unsigned { kNoMarking = 0, kReadOnly = 1, kHidden = 2 };

// Turns asset ids into assets while a record is read; answers null for a
// missing asset. The JSON path names the field for error messages.
using ResolveReference =
    std::function<std::shared_ptr<engine::Asset>(const std::string& id, std::string_view type, const std::string& path)>;
// The asset id to store for a referenced asset.
using IdOfAsset = std::function<std::string(const engine::Asset&)>;

struct FieldDescription {
    std::string name;
    FieldKind kind = FieldKind::Int;
    std::string target;  // record, asset or enumeration type name
    std::string label;   // editor label ("" when the editor shows the name)
    unsigned markings = kNoMarking;
    bool nullable = false;  // may be nothing, as distinct from empty
    std::function<Json(const void* object, const IdOfAsset& idOf)> get;
    // Throws std::invalid_argument naming `path` when the value does not fit.
    std::function<void(void* object, const Json& value, const ResolveReference& resolve, const std::string& path)> set;
};

enum class TypeKind { Asset, Record, Component };

struct TypeDescription {
    std::string name;  // "TileMapEditor.Trigger"; components outside the namespace have a bare name
    TypeKind kind = TypeKind::Record;
    std::string menu;         // editor menu entry ("六边形地图编辑/触发")
    std::string defaultName;  // default asset name ("New Trigger")
    std::vector<FieldDescription> fields;

    const FieldDescription* Field(std::string_view fieldName) const;

    // Every field in declared order, as stored.
    Json Write(const void* object, const IdOfAsset& idOf) const;
    // Sets the fields present in `fields`; an unknown name, or a value that
    // does not fit, throws std::invalid_argument naming the JSON path.
    void Read(void* object, const Json& fields, const ResolveReference& resolve, const std::string& path) const;
};

}  // namespace TileMapEditor
