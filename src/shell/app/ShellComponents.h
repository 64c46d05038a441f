#pragma once
// Every component type that object templates and scene files may name: the
// engine's UI types and the shell's own. The player and the packer both
// register exactly this list, so what packs also builds at run time.
namespace engine {
class ComponentRegistry;
}

class ShellComponents {
public:
    static void Register(engine::ComponentRegistry& registry);
};
