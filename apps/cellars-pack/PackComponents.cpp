#include "PackComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/UiComponents.h"

void PackComponents::Register(engine::ComponentRegistry& registry) {
    // The same registrations the running player makes; the shell's own
    // component types join here once the shell offers its registration.
    engine::RegisterUiComponents(registry);
}
