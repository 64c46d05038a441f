#pragma once
// Registers the map editor's component types (GameObjData, MapInfo,
// TileObjTemplate, TileAssetHolder, GlobalTriggerEffect, LuaSaveFilePanel) for templates and
// scenes. Their template fields are derived from the map type descriptions;
// a field naming a map asset takes its asset id.
namespace engine {
class ComponentRegistry;
}

class MapComponents {
public:
    static void Register(engine::ComponentRegistry& registry);
};
