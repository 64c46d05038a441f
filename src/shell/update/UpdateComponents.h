#pragma once
// Registers the loading screen's component types that templates may carry
// ("LoadingUI", "ConfirmBox"), with their references as template fields.
namespace engine {
class ComponentRegistry;
}

class UpdateComponents {
public:
    UpdateComponents() = delete;
    static void Register(engine::ComponentRegistry& registry);
};
