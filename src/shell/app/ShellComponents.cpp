#include "shell/app/ShellComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/UiComponents.h"
#include "shell/diag/DiagComponents.h"
#include "shell/platform/PlatformComponents.h"
#include "shell/script/ScriptComponents.h"

void ShellComponents::Register(engine::ComponentRegistry& registry) {
    engine::RegisterUiComponents(registry);
    ScriptComponents::Register(registry);
    DiagComponents::Register(registry);
    PlatformComponents::Register(registry);
}
