#include "shell/diag/DiagComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "shell/diag/ShowFPS.h"

// ShowFPS makes its style on its first frame, so templates set no fields on it.
void DiagComponents::Register(engine::ComponentRegistry& registry) { registry.Add(engine::Describe<ShowFPS, engine::Behaviour>("ShowFPS")); }
