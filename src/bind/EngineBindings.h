#pragma once
// Script access to the engine: Application (quit request, platform name,
// frame time and count) and scene objects (name, active flag, destroyed
// check, look-up by name or path).
#include <lua.hpp>

namespace engine {
class World;
}

namespace bindings {

// The world must outlive the state.
void BindEngine(lua_State* L, engine::World& world);

}  // namespace bindings
