#pragma once
// The component types templates and scenes may name: the same registration
// the running shell performs, so a template the packer accepts also loads in
// the player.
namespace engine {
class ComponentRegistry;
}

class PackComponents {
public:
    static void Register(engine::ComponentRegistry& registry);
};
