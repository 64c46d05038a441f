// Script access to engine/assets: assets, object templates, textures.
#include "bind/Class.h"
#include "bind/engine/EngineBindings.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Texture.h"

namespace bindings {

void BindAssets(lua_State* L) {
    Class<engine::Asset>(L, "Asset").Base<engine::Object>();
    // Copied into the scene with SceneObject.Clone.
    Class<engine::ObjectTemplate>(L, "ObjectTemplate").Base<engine::Asset>();
    Class<engine::Texture>(L, "Texture")
        .Base<engine::Asset>()
        .Property("width", &engine::Texture::Width)
        .Property("height", &engine::Texture::Height);
}

}  // namespace bindings
