#pragma once
// Adds the script host's component types, with the fields object templates
// may set, to a world's component registry:
//   LuaBehaviour            LuaFilePath, LuaClassName (strings)
//   Lua*Property            Object: {"name": "...", "value": ...} or null
//                           (number; string or null; an object path of the
//                           template; a texture's path below the assets
//                           folder, "Res/UI/Icon.png", or null)
//   AnimEventCallLua        LuaEventKey (string), active (bool)
//   UIEvent                 eventName, eventTag (strings)
//   UITextIdToString        textId (integer)
//   LifecycleCallback, LifecycleListener, ColliderEnterTrigger,
//   ColliderLeaveTrigger, ReporterLuaInputMessageReceiver: no fields.
#include <vector>

#include "engine/core/ComponentDescription.h"

namespace engine {
class ComponentRegistry;
}

class ScriptComponents {
public:
    ScriptComponents() = delete;
    static std::vector<engine::ComponentDescription> Descriptions();
    static void Register(engine::ComponentRegistry& registry);
};
