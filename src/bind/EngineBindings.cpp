/*
 * Exposes the engine's core types to scripts as the classes Application, Object, Asset,
 * SceneObject and Component. Each is built with Class<T>, and the last three name Object as their
 * base, so its members apply to them too. Whatever concerns the running world goes through a
 * captured World pointer.
 */
#include "bind/EngineBindings.h"

#include "bind/Class.h"
#include "engine/assets/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace bindings {

void BindEngine(lua_State* L, engine::World& world) {
    // The closures copy this pointer and stay in the Lua state, so the world must outlive every
    // script call that uses them.
    engine::World* w = &world;
    // Application has no instances here: its members are all static. Quit takes an optional code,
    // and Quit() without one passes 0. Properties given only a getter have no setter registered.
    Class<engine::Application>(L, "Application")
        .Static("Quit", [w](std::optional<int> code) { w->GetApplication().Quit(code.value_or(0)); })
        .StaticProperty("platform", [w] { return w->GetApplication().PlatformName(); })
        .StaticProperty("isMobilePlatform", [w] { return w->GetApplication().IsMobilePlatform(); })
        .StaticProperty("quitRequested", [w] { return w->GetApplication().QuitRequested(); })
        .StaticProperty("frameTime", [w] { return w->Time().deltaTime; })
        .StaticProperty("unscaledFrameTime", [w] { return w->Time().unscaledDeltaTime; })
        .StaticProperty("time", [w] { return w->Time().time; })
        .StaticProperty("frameCount", [w] { return w->Time().frameCount; })
        .StaticProperty("targetFrameRate", [w] { return w->GetApplication().TargetFrameRate(); },
                        [w](int fps) { w->GetApplication().SetTargetFrameRate(fps); });

    Class<engine::Object>(L, "Object")
        .Property("name", [](engine::Object& o) { return o.Name(); }, [](engine::Object& o, std::string n) { o.SetName(std::move(n)); })
        .Method("IsDestroyed", [](engine::Object& o) { return o.IsDestroyed(); })
        .Static("Destroy", [](engine::Object* o) {
            // A null object is ignored, so Destroy can be called without a test beforehand.
            if (o) engine::Destroy(o);
        });

    // Assets travel as their most-derived bound class only when that class
    // names Asset among its bases.
    Class<engine::Asset>(L, "Asset")
        .Base<engine::Object>()
        .Property("bundleName", [](engine::Asset& a) { return a.BundleName(); });

    // New is a plain static function rather than a Constructor, so the world creates the object
    // instead of std::make_shared.
    Class<engine::SceneObject>(L, "SceneObject")
        .Base<engine::Object>()
        .Property("activeSelf", &engine::SceneObject::ActiveSelf)
        .Property("activeInHierarchy", &engine::SceneObject::ActiveInHierarchy)
        .Method("SetActive", &engine::SceneObject::SetActive)
        .Property("layer", &engine::SceneObject::Layer, &engine::SceneObject::SetLayer)
        .Property("tag", [](engine::SceneObject& o) { return o.Tag(); }, [](engine::SceneObject& o, std::string t) { o.SetTag(std::move(t)); })
        .Static("Find", [w](std::string_view nameOrPath) { return w->Find(nameOrPath); })
        .Static("New", [w](std::string name) { return w->CreateSceneObject(std::move(name)); });

    // Adds only the way from a component to its scene object; name, IsDestroyed and the like come
    // from Object.
    Class<engine::Component>(L, "Component")
        .Base<engine::Object>()
        .Property("sceneObject", &engine::Component::GetSceneObject);
}

}  // namespace bindings
