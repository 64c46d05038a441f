#pragma once
// The core engine's component types as templates carry them:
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
#include <memory>
#include <vector>

#include "engine/core/ComponentDescription.h"

namespace engine {

class ComponentRegistry;
class StateMachineBehaviourRegistry;

class CoreComponents {
public:
    CoreComponents() = delete;
    // Component, Transform and Behaviour: the bases every registry starts with.
    static std::vector<ComponentDescription> Roots();
    // The rest of the core types; the animator's "layers" reader makes its
    // state behaviours from `stateKinds` (none known without it).
    static std::vector<ComponentDescription> Descriptions(
        std::shared_ptr<const StateMachineBehaviourRegistry> stateKinds = nullptr);
    static void Register(ComponentRegistry& registry);
};

}  // namespace engine
