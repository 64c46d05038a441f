#include "PackComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "shell/app/ShellComponents.h"

void PackComponents::Register(engine::ComponentRegistry& registry) {
    // The same registrations the running player makes, so that what the
    // packer accepts also builds in the player.
    ShellComponents::Register(registry);
}
