#include "PackComponents.h"

#include "engine/core/ComponentRegistry.h"

void PackComponents::Register(engine::ComponentRegistry& registry) {
    // The engine's own component types join here as their layers offer a
    // registration function; the shell's follow once it offers one.
    (void)registry;
}
