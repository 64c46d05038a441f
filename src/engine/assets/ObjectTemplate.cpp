/*
 * Holds a checked JSON tree and builds scene objects from it. Decode parses the bytes and the
 * constructor checks the shape, so a misshapen tree never becomes an asset. Instantiate hands the
 * tree to SceneObjectBuilder::Build and turns std::invalid_argument into a logged error and a null
 * result.
 */
#include "engine/assets/ObjectTemplate.h"

#include <stdexcept>

#include "engine/assets/SceneObjectBuilder.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

ObjectTemplate::ObjectTemplate(std::string name, nlohmann::json root) : Asset(std::move(name), kType) {
    // Checked before the move, so a stored root has passed; only the first fault is reported.
    auto faults = SceneObjectBuilder::CheckShape(root, "$");
    if (!faults.empty()) throw std::invalid_argument(faults.front());
    root_ = std::move(root);
}

std::shared_ptr<ObjectTemplate> ObjectTemplate::Decode(std::string name, std::span<const std::uint8_t> bytes) {
    return std::make_shared<ObjectTemplate>(std::move(name), SceneObjectBuilder::ParseDocument(bytes));
}

void ObjectTemplate::ReleasePayload() { root_ = nullptr; }

SceneObject* Instantiate(const ObjectTemplate& original, World& world, Transform* parent) {
    // ReleasePayload leaves root_ null, so there is no tree left to build from.
    if (original.IsDestroyed()) {
        Log::Error("Instantiate: template " + original.Name() + " has been unloaded");
        return nullptr;
    }
    try {
        return SceneObjectBuilder::Build(world, original.Root(), parent, SceneObjectBuilder::BundleReferences(original));
    } catch (const std::invalid_argument& e) {
        Log::Error("Instantiate: template " + original.Name() + ": " + e.what());
        return nullptr;
    }
}

SceneObject* Instantiate(const ObjectTemplate& original, Transform& parent) {
    return Instantiate(original, parent.GetWorld(), &parent);
}

}  // namespace engine
