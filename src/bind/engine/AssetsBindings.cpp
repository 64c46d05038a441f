// Script access to engine/assets: textures.
#include "bind/Class.h"
#include "bind/engine/EngineBindings.h"
#include "engine/assets/Texture.h"

namespace bindings {

void BindAssets(lua_State* L) {
    Class<engine::Texture>(L, "Texture")
        .Base<engine::Object>()
        .Property("width", &engine::Texture::Width)
        .Property("height", &engine::Texture::Height);
}

}  // namespace bindings
