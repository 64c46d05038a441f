/*
 * Adds the two platform behaviours to the engine's component registry under their string names,
 * each described with engine::Behaviour as its base.
 */
#include "shell/platform/PlatformComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "shell/platform/CrashLogger.h"
#include "shell/platform/PlatformUtilsSharp.h"

void PlatformComponents::Register(engine::ComponentRegistry& registry) {
    registry.Add(engine::Describe<PlatformUtilsSharp, engine::Behaviour>("PlatformUtilsSharp"));
    registry.Add(engine::Describe<CrashLogger, engine::Behaviour>("CrashLogger"));
}
