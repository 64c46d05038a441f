#pragma once
// Type name -> factory and field setters for every component that object
// templates and scene files may carry. Each subsystem registers its own
// component types into the World's registry at start.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/FactoryTable.h"
#include "engine/core/StateMachineBehaviourRegistry.h"

namespace engine {

class SceneObject;

// Resolves references to other objects of the tree being built
// ("Panel/Title" relative to the template's root) while fields are set.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    virtual SceneObject* ResolveObject(std::string_view path) const = 0;
    // Runs `set` on `component` once every component of the tree exists, for
    // a field that names a component of another object (objects are made
    // first, but components are added parent before child). `set` throws
    // std::invalid_argument like any setter. Without a tree it runs at once.
    virtual void AfterComponents(Component& component, std::function<void(Component&)> set) const { set(component); }
};

// Sets one field from its JSON value; throws std::invalid_argument with the
// reason ("expected a number") when the value does not fit.
using ComponentFieldSetter = std::function<void(Component&, const nlohmann::json&, const FieldContext&)>;

class ComponentRegistry : public FactoryTable<Component, ComponentFieldSetter> {
public:
    using FieldSetter = ComponentFieldSetter;
    using Type = Entry;

    // The state behaviour kinds that animators in templates may name. Copies
    // of this registry share one list, as the animator's field setter does.
    StateMachineBehaviourRegistry& StateBehaviours() { return *stateBehaviours_; }
    const StateMachineBehaviourRegistry& StateBehaviours() const { return *stateBehaviours_; }
    std::shared_ptr<const StateMachineBehaviourRegistry> SharedStateBehaviours() const { return stateBehaviours_; }

    // Creates `typeName` on `object` and sets `fields` (a JSON object) in
    // order. Throws std::invalid_argument naming the type or field at fault;
    // on failure nothing is left attached to the object.
    Component* Instantiate(SceneObject& object, std::string_view typeName, const nlohmann::json& fields,
                           const FieldContext& context) const;

private:
    std::shared_ptr<StateMachineBehaviourRegistry> stateBehaviours_ = std::make_shared<StateMachineBehaviourRegistry>();
};

}  // namespace engine
