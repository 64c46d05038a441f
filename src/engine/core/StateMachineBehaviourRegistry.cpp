/*
 * Builds a state behaviour from its kind name and JSON fields, applying one registered setter per
 * key. If any step throws, the half-filled object is freed with its unique_ptr.
 */
#include "engine/core/StateMachineBehaviourRegistry.h"

#include <stdexcept>

namespace engine {

std::unique_ptr<StateMachineBehaviour> StateMachineBehaviourRegistry::Create(std::string_view kindName,
                                                                              const nlohmann::json& fields) const {
    const Kind* kind = Find(kindName);
    if (!kind) throw std::invalid_argument("unknown state behaviour \"" + std::string(kindName) + "\"");
    if (!fields.is_null() && !fields.is_object())
        throw std::invalid_argument("fields of " + kind->name + " must be an object");
    std::unique_ptr<StateMachineBehaviour> made = kind->create();
    // Null fields leave the behaviour as its factory made it.
    if (!fields.is_object()) return made;
    for (const auto& [key, value] : fields.items()) {
        auto f = kind->fields.find(key);
        if (f == kind->fields.end()) throw std::invalid_argument(kind->name + " has no field \"" + key + "\"");
        try {
            f->second(*made, value);
        } catch (const std::invalid_argument& e) {
            // Prefixes the setter's reason with its place: kind "A", field "speed" and reason "not
            // a number" give "A.speed: not a number".
            throw std::invalid_argument(kind->name + "." + key + ": " + e.what());
        }
    }
    return made;
}

}  // namespace engine
