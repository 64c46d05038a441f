#pragma once
// Script bindings of the map model (the TileMapEditor namespace table: assets,
// records, components, enumerations, EnumParser, MapAssets) and of
// LuaSaveFilePanel.
namespace bindings {
class BinderRegistry;
}

void AddMapBinders(bindings::BinderRegistry& reg);
