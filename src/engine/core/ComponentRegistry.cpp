#include "engine/core/ComponentRegistry.h"

#include <stdexcept>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

Component* ComponentRegistry::Instantiate(SceneObject& object, std::string_view typeName,
                                          const nlohmann::json& fields, const FieldContext& context) const {
    const Type* type = Find(typeName);
    if (!type) throw std::invalid_argument("unknown component type \"" + std::string(typeName) + "\"");
    if (!fields.is_null() && !fields.is_object())
        throw std::invalid_argument("fields of " + type->name + " must be an object");
    std::unique_ptr<Component> component = type->create();
    // Fields are set before the component joins the object, so a bad field
    // leaves nothing half made behind.
    if (fields.is_object()) {
        for (auto& [key, value] : fields.items()) {
            auto f = type->fields.find(key);
            if (f == type->fields.end())
                throw std::invalid_argument(type->name + " has no field \"" + key + "\"");
            try {
                f->second(*component, value, context);
            } catch (const std::invalid_argument& e) {
                throw std::invalid_argument(type->name + "." + key + ": " + e.what());
            }
        }
    }
    return object.AddComponent(std::move(component));
}

}  // namespace engine
