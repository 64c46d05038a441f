#pragma once
// The component types a world knows by name, each by its description: what
// templates and scene files may carry, what scripts may add by name, and
// the look-up of components by type name or the name of a base type. Each
// subsystem adds its descriptions into the World's registry at start.
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentDescription.h"
#include "engine/core/FieldContext.h"
#include "engine/core/StateMachineBehaviourRegistry.h"

namespace engine {

class SceneObject;

class ComponentRegistry {
public:
    // Knows the root types every other type stands on (Component, Transform, Behaviour).
    ComponentRegistry();

    // Adds (or replaces) a type. Its base must be known already, so that
    // fields and look-ups by base name walk a complete chain; throws
    // std::logic_error otherwise.
    const ComponentDescription& Add(ComponentDescription description);
    void Add(std::vector<ComponentDescription> descriptions);

    const ComponentDescription* Find(std::string_view typeName) const;
    const ComponentDescription* Find(const std::type_info& type) const;
    bool Contains(std::string_view typeName) const { return Find(typeName) != nullptr; }
    // Types that can be made by name (not the abstract bases), sorted.
    std::vector<std::string> Names() const;
    // Every type, bases included, sorted by name.
    std::vector<const ComponentDescription*> All() const;

    // The described base of `type`, or null at the root.
    const ComponentDescription* BaseOf(const ComponentDescription& type) const;
    // `fieldName` of `type` or of one of its bases.
    const FieldDescription* FindField(const ComponentDescription& type, std::string_view fieldName) const;

    // Whether `component` is of the type named, or derives from it ("Graphic"
    // matches a Text). A name no description has matches by the component's
    // own type name only.
    bool Matches(const Component& component, std::string_view typeName) const;

    // Makes a fresh component of `typeName` (not attached); throws
    // std::invalid_argument for an unknown or abstract type.
    std::unique_ptr<Component> Create(std::string_view typeName) const;

    // Creates `typeName` on `object` and sets `fields` (a JSON object) in
    // order. Throws std::invalid_argument naming the type or field at fault;
    // on failure nothing is left attached to the object.
    Component* Instantiate(SceneObject& object, std::string_view typeName, const nlohmann::json& fields,
                           const FieldContext& context) const;

    // The state behaviour kinds that animators in templates may name. Copies
    // of this registry share one list, as the animator's field reader does.
    StateMachineBehaviourRegistry& StateBehaviours() { return *stateBehaviours_; }
    const StateMachineBehaviourRegistry& StateBehaviours() const { return *stateBehaviours_; }
    std::shared_ptr<const StateMachineBehaviourRegistry> SharedStateBehaviours() const { return stateBehaviours_; }

private:
    std::map<std::string, ComponentDescription, std::less<>> types_;
    std::map<std::type_index, std::string> names_;  // C++ type -> name, for bases
    std::shared_ptr<StateMachineBehaviourRegistry> stateBehaviours_ = std::make_shared<StateMachineBehaviourRegistry>();
};

}  // namespace engine
