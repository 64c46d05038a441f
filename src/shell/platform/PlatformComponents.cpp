#include "shell/platform/PlatformComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "shell/platform/CrashLogger.h"
#include "shell/platform/PlatformUtilsSharp.h"

void PlatformComponents::Register(engine::ComponentRegistry& registry) {
    registry.Register<PlatformUtilsSharp>("PlatformUtilsSharp");
    registry.Register<CrashLogger>("CrashLogger");
}
