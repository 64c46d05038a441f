#pragma once
// Script access to the engine, one file per engine module beside this one:
// core (Application, Object, SceneObject with component look-up by type or
// base name, Component, Behaviour, Collider, Animator...), ui (RectTransform,
// Canvas, Graphic, Text, Image, Button, Slider, Rect...), input, audio and assets.
// Component types come from their descriptions; methods are bound by hand.
#include <lua.hpp>

namespace engine {
class World;
}

namespace bindings {

// The world must outlive the state.
void BindEngine(lua_State* L, engine::World& world);

// The modules BindEngine runs, in this order.
void BindCore(lua_State* L, engine::World& world);
void BindUi(lua_State* L, engine::World& world);
void BindInput(lua_State* L, engine::World& world);
void BindAudio(lua_State* L);
void BindAssets(lua_State* L);

}  // namespace bindings
