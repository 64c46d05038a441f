/*
 * Registers the state behaviour under the name by which object templates refer to it.
 */
#include "shell/ui/WidgetComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "shell/ui/AnimatorStateEvent.h"

void WidgetComponents::Register(engine::ComponentRegistry& registry) {
    registry.StateBehaviours().Register<AnimatorStateEvent>("AnimatorStateEvent");
}
