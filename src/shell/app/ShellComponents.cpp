/*
 * Fills a registry by passing it to the registration function of each component group, the
 * engine's core and UI first and then the shell's, so a new group becomes available to callers
 * only once its call is added here.
 */
#include "shell/app/ShellComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreComponents.h"
#include "engine/ui/UiComponents.h"
#include "shell/diag/DiagComponents.h"
#include "shell/map/MapComponents.h"
#include "shell/platform/PlatformComponents.h"
#include "shell/script/ScriptComponents.h"
#include "shell/ui/WidgetComponents.h"
#include "shell/update/UpdateComponents.h"

void ShellComponents::Register(engine::ComponentRegistry& registry) {
    engine::CoreComponents::Register(registry);
    engine::RegisterUiComponents(registry);
    ScriptComponents::Register(registry);
    DiagComponents::Register(registry);
    PlatformComponents::Register(registry);
    UpdateComponents::Register(registry);
    WidgetComponents::Register(registry);
    MapComponents::Register(registry);
}
