// Script access to engine/assets: assets and textures.
#include "bind/Class.h"
#include "bind/engine/EngineBindings.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Texture.h"

namespace bindings {

void BindAssets(lua_State* L) {
    // Assets travel as their most-derived bound class only when that class
    // names Asset among its bases.
    Class<engine::Asset>(L, "Asset")
        .Base<engine::Object>()
        .Property("bundleName", [](engine::Asset& a) { return a.BundleName(); });

    Class<engine::Texture>(L, "Texture")
        .Base<engine::Asset>()
        .Property("width", &engine::Texture::Width)
        .Property("height", &engine::Texture::Height);
}

}  // namespace bindings
