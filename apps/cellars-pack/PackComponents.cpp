#include "PackComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/UiComponents.h"
#include "shell/script/ScriptComponents.h"

void PackComponents::Register(engine::ComponentRegistry& registry) {
    // The same registrations the running player makes, so that what the
    // packer accepts also builds in the player.
    engine::RegisterUiComponents(registry);
    ScriptComponents::Register(registry);
}
