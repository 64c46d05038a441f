#pragma once
// Registers the diagnostics components that scenes and templates may carry ("ShowFPS").
namespace engine {
class ComponentRegistry;
}

class DiagComponents {
public:
    DiagComponents() = delete;
    static void Register(engine::ComponentRegistry& registry);
};
