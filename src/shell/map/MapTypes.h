#pragma once
// The descriptions of every type of the map model (TypeDescription), built
// once. Assets come with a factory, so a reader can make the object a stored
// record names.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "shell/map/TypeDescription.h"

namespace engine {
class Asset;
}

namespace TileMapEditor {

class MapTypes {
public:
    static std::span<const TypeDescription> All();
    static const TypeDescription* Find(std::string_view name);
    // The description of a model class (GameMapData, CheckRule, MapInfo...).
    template <class T>
    static const TypeDescription& Of();
    // A new asset of the named asset type, or null when it names none.
    static std::shared_ptr<engine::Asset> CreateAsset(std::string_view typeName, std::string assetName);
    // The type name of a model asset object ("TileMapEditor.Effect"), or "".
    static std::string_view AssetTypeName(const engine::Asset& asset);
};

}  // namespace TileMapEditor
