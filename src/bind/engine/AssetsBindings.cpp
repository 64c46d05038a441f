// Script access to engine/assets: assets, object templates, textures.
#include "bind/Class.h"
#include "bind/engine/EngineBindings.h"
#include "engine/assets/Asset.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Texture.h"

namespace bindings {

void BindAssets(lua_State* L) {
    // Assets travel as their most-derived bound class only when that class
    // names Asset among its bases.
    Class<engine::Asset>(L, "Asset")
        .Base<engine::Object>()
        .Property("bundleName", [](engine::Asset& a) { return a.BundleName(); });
    // Copied into the scene with SceneObject.Clone.
    Class<engine::ObjectTemplate>(L, "ObjectTemplate").Base<engine::Asset>();
    Class<engine::Texture>(L, "Texture")
        .Base<engine::Asset>()
        .Property("width", &engine::Texture::Width)
        .Property("height", &engine::Texture::Height);
}

}  // namespace bindings
