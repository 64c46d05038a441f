/*
 * Runs the module binders on one Lua state, core first.
 */
#include "bind/engine/EngineBindings.h"

namespace bindings {

void BindEngine(lua_State* L, engine::World& world) {
    BindCore(L, world);
    BindUi(L, world);
    BindInput(L, world);
    BindAudio(L);
    BindAssets(L);
}

}  // namespace bindings
