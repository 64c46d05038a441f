#pragma once
// Adds the UI widgets' kinds that object templates may name to a world's
// component registry:
//   AnimatorStateEvent   a state behaviour of an Animator state; no fields
//                        (scripts set its functions)
namespace engine {
class ComponentRegistry;
}

class WidgetComponents {
public:
    WidgetComponents() = delete;
    static void Register(engine::ComponentRegistry& registry);
};
