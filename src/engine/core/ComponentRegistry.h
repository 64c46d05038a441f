#pragma once
// Type name -> factory and field setters for every component that object
// templates and scene files may carry. Each subsystem registers its own
// component types into the World's registry at start.
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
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

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    // Sets one field from its JSON value; throws std::invalid_argument with
    // the reason ("expected a number") when the value does not fit.
    using FieldSetter = std::function<void(Component&, const nlohmann::json&, const FieldContext&)>;

    struct Type {
        std::string name;
        Factory create;
        std::map<std::string, FieldSetter, std::less<>> fields;
    };

    // Registers (or replaces) a type; returns it so fields can be added.
    Type& Register(std::string name, Factory create);
    template <class T>
    Type& Register(std::string name) {
        return Register(std::move(name), [] { return std::unique_ptr<Component>(std::make_unique<T>()); });
    }

    const Type* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    std::vector<std::string> Names() const;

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
    std::map<std::string, Type, std::less<>> types_;
    std::shared_ptr<StateMachineBehaviourRegistry> stateBehaviours_ = std::make_shared<StateMachineBehaviourRegistry>();
};

}  // namespace engine
