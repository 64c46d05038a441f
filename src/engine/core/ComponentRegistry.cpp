/*
 * Keeps component descriptions in a map by type name, plus a second map from C++ type to that
 * name. Adding a type resolves its C++ base to a base name, and that stored name is the link
 * followed when a field is looked up through the bases. Instantiate ties the parts together: it
 * creates the component, finds and reads each JSON field, and only then hands the component to the
 * object.
 */
#include "engine/core/ComponentRegistry.h"

#include <stdexcept>

#include "engine/core/CoreComponents.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

// With the roots in place from construction, later types that derive from Component or Behaviour
// pass the base check in Add.
ComponentRegistry::ComponentRegistry() { Add(CoreComponents::Roots()); }

const ComponentDescription& ComponentRegistry::Add(ComponentDescription d) {
    if (d.name.empty() || !d.type) throw std::logic_error("a component description needs a name and a type");
    // No base type, or Object itself, marks a root: its base name is cleared, which ends the walk
    // through BaseOf.
    if (d.baseType && *d.baseType != typeid(Object)) {
        auto base = names_.find(std::type_index(*d.baseType));
        if (base == names_.end())
            throw std::logic_error("component type " + d.name + ": its base is not described yet");
        d.base = base->second;
    } else {
        d.base.clear();
    }
    std::string name = d.name;
    names_[std::type_index(*d.type)] = name;
    // Map entries do not move, so pointers from Find and All survive later additions; adding the
    // same name again overwrites the entry in place.
    auto& slot = types_[name];
    slot = std::move(d);
    return slot;
}

void ComponentRegistry::Add(std::vector<ComponentDescription> descriptions) {
    // Added in list order, so a base must come before the types derived from it.
    for (auto& d : descriptions) Add(std::move(d));
}

const ComponentDescription* ComponentRegistry::Find(std::string_view typeName) const {
    auto it = types_.find(typeName);
    return it == types_.end() ? nullptr : &it->second;
}

const ComponentDescription* ComponentRegistry::Find(const std::type_info& type) const {
    // Looks up the exact C++ type only; an undescribed derived type gives null, not its base.
    auto it = names_.find(std::type_index(type));
    return it == names_.end() ? nullptr : Find(it->second);
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, d] : types_)
        if (d.create) out.push_back(name);
    return out;
}

std::vector<const ComponentDescription*> ComponentRegistry::All() const {
    std::vector<const ComponentDescription*> out;
    out.reserve(types_.size());
    for (const auto& [name, d] : types_) out.push_back(&d);
    return out;
}

const ComponentDescription* ComponentRegistry::BaseOf(const ComponentDescription& type) const {
    return type.base.empty() ? nullptr : Find(type.base);
}

const FieldDescription* ComponentRegistry::FindField(const ComponentDescription& type,
                                                     std::string_view fieldName) const {
    // Goes from derived to base, so a type's own field hides a base field of the same name. For a
    // Collider, "enabled" is not its own and is found on Behaviour.
    for (const ComponentDescription* t = &type; t; t = BaseOf(*t))
        if (const FieldDescription* f = t->OwnField(fieldName)) return f;
    return nullptr;
}

bool ComponentRegistry::Matches(const Component& component, std::string_view typeName) const {
    if (component.IsDestroyed()) return false;
    if (component.TypeName() == typeName) return true;
    const ComponentDescription* d = Find(typeName);
    return d && d->is(component);
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) const {
    const ComponentDescription* type = Find(typeName);
    if (!type) throw std::invalid_argument("unknown component type \"" + std::string(typeName) + "\"");
    if (!type->create)
        throw std::invalid_argument(type->name + " is a base type; name one of the types made from it");
    return type->create();
}

Component* ComponentRegistry::Instantiate(SceneObject& object, std::string_view typeName,
                                          const nlohmann::json& fields, const FieldContext& context) const {
    std::unique_ptr<Component> component = Create(typeName);
    // Cannot be null here, since Create has already thrown for an unknown name.
    const ComponentDescription& type = *Find(typeName);
    if (!fields.is_null() && !fields.is_object())
        throw std::invalid_argument("fields of " + type.name + " must be an object");
    // Fields are set before the component joins the object, so a bad field
    // leaves nothing half made behind.
    if (fields.is_object()) {
        // nlohmann::json keeps object keys sorted, so fields are set in key order, not in the
        // order written: an Animator gets "layers" before "speed".
        for (auto& [key, value] : fields.items()) {
            const FieldDescription* f = FindField(type, key);
            if (!f || !f->InFiles()) throw std::invalid_argument(type.name + " has no field \"" + key + "\"");
            try {
                f->ReadFile(*component, value, context);
            } catch (const std::invalid_argument& e) {
                throw std::invalid_argument(type.name + "." + key + ": " + e.what());
            }
        }
    }
    return object.AddComponent(std::move(component));
}

}  // namespace engine
