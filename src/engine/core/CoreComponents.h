#pragma once
// Adds the core engine's component types that object templates may carry:
//   Collider              center, size ([x, y, z]), isTrigger (bool)
//   Renderer, MeshRenderer, SkinnedMeshRenderer: no fields (materials are set by code)
//   AnimationEventPlayer  length, speed (numbers), loop (bool), playOnStart
//                         (bool), events: [{"time", "functionName",
//                         "int", "float", "string"}] (all but functionName optional)
//   Animator              speed (number), layers: [{"name", "defaultState"
//                         (optional, else the first state), "states": [{"name",
//                         "length" (seconds, 1), "loop" (false), "behaviours":
//                         [{"type", "fields"}]}]}]; behaviour types come from
//                         the registry's StateBehaviours()
namespace engine {

class ComponentRegistry;

class CoreComponents {
public:
    CoreComponents() = delete;
    static void Register(ComponentRegistry& registry);
};

}  // namespace engine
