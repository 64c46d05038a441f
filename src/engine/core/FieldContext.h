#pragma once
// Resolves references to other objects of the tree being built ("Panel/Title"
// relative to the template's root) while a component's fields are read from
// a template or scene file.
#include <functional>
#include <string_view>

namespace engine {

class Component;
class SceneObject;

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

}  // namespace engine
