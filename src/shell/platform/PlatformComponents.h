#pragma once
// Registers the platform components that scenes may carry ("PlatformUtilsSharp",
// the receiver of the Java sign-in message).
namespace engine {
class ComponentRegistry;
}

class PlatformComponents {
public:
    PlatformComponents() = delete;
    static void Register(engine::ComponentRegistry& registry);
};
