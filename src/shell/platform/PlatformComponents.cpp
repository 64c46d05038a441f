#include "shell/platform/PlatformComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "shell/platform/PlatformUtilsSharp.h"

void PlatformComponents::Register(engine::ComponentRegistry& registry) {
    registry.Add(engine::Describe<PlatformUtilsSharp, engine::Behaviour>("PlatformUtilsSharp"));
}
