/*
 * Makes the map components loadable from templates by turning each settable field of a type
 * description into a template reader. The field's own setter converts the value, and this code
 * gives it a way to follow asset ids through the loading context. A direct reference that is
 * missing or of the wrong type throws, while the references inside that asset are left to
 * MapAssetReader.
 */
#include "shell/map/MapComponents.h"

#include <stdexcept>
#include <string>

#include "engine/assets/AssetFieldContext.h"
#include "engine/assets/TypedAsset.h"
#include "engine/core/ComponentDescription.h"
#include "engine/core/ComponentRegistry.h"
#include "shell/map/GameObjData.h"
#include "shell/map/GlobalTriggerEffect.h"
#include "shell/map/LuaSaveFilePanel.h"
#include "shell/map/MapAssetReader.h"
#include "shell/map/MapInfo.h"
#include "shell/map/MapTypes.h"
#include "shell/map/TileAssetHolder.h"
#include "shell/map/TileObjTemplate.h"

namespace {

using namespace TileMapEditor;

// Null both when nothing is found and when the asset found is not a typed record; callers cannot
// tell the two apart.
std::shared_ptr<engine::TypedAsset> FindTyped(const engine::FieldContext& ctx, std::string_view id) {
    return std::dynamic_pointer_cast<engine::TypedAsset>(engine::AssetFieldContext::Resolve(ctx, id, engine::AssetType::Typed));
}

template <class T>
void Add(engine::ComponentRegistry& registry, const char* name) {
    engine::Describe<T, engine::Component> type(name);
    for (const FieldDescription& f : MapTypes::Of<T>().fields) {
        if (!f.set) continue;  // set by the editor, not by templates
        // The setter and the full field name, in the form "MapInfo.mapId", are copied in, because
        // the reader is kept and runs after this loop has ended.
        type.Read(f.name, [set = f.set, field = std::string(name) + "." + f.name](
                              T& c, const nlohmann::json& value, const engine::FieldContext& ctx) {
            // Within a template, a missing map asset is a fault of the template, not a silent nothing.
            ResolveReference resolve = [&ctx](const std::string& id, std::string_view wanted,
                                              const std::string& path) -> std::shared_ptr<engine::Asset> {
                auto record = FindTyped(ctx, id);
                if (!record) throw std::invalid_argument(path + ": no asset \"" + id + "\"");
                if (record->RecordType() != wanted)
                    throw std::invalid_argument(path + ": \"" + id + "\" is a " + record->RecordType() + ", not a " +
                                                std::string(wanted));
                // Ids inside the record are looked up through the same context as the first one.
                return MapAssetReader::Read(record, [&ctx](std::string_view next) { return FindTyped(ctx, next); });
            };
            set(&c, Json::parse(value.dump()), resolve, field);
        });
    }
    registry.Add(std::move(type));
}

}  // namespace

// These are the component names that templates use, without the TileMapEditor prefix that some of
// the script classes carry.
void MapComponents::Register(engine::ComponentRegistry& registry) {
    Add<GameObjData>(registry, "GameObjData");
    Add<MapInfo>(registry, "MapInfo");
    Add<TileObjTemplate>(registry, "TileObjTemplate");
    Add<TileAssetHolder>(registry, "TileAssetHolder");
    Add<GlobalTriggerEffect>(registry, "GlobalTriggerEffect");
    registry.Add(engine::Describe<LuaSaveFilePanel, engine::Component>("LuaSaveFilePanel"));  // static operations only
}
