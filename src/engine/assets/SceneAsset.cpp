/*
 * Accepts a scene document of the form {"objects": [...]} and keeps just the array of root nodes,
 * once the constructor has checked the keys and the shape of each node.
 */
#include "engine/assets/SceneAsset.h"

#include <stdexcept>

#include "engine/assets/SceneObjectBuilder.h"

namespace engine {

SceneAsset::SceneAsset(std::string name, nlohmann::json document) : Asset(std::move(name), kType) {
    if (!document.is_object()) throw std::invalid_argument("$: expected an object with \"objects\"");
    for (auto& [key, value] : document.items())
        if (key != "objects") throw std::invalid_argument("$." + key + ": unknown key");
    auto objects = document.find("objects");
    if (objects == document.end() || !objects->is_array())
        throw std::invalid_argument("$.objects: expected an array of object nodes");
    for (std::size_t i = 0; i < objects->size(); ++i) {
        // The index goes into the path, so the third node is checked as $.objects[2].
        auto faults = SceneObjectBuilder::CheckShape((*objects)[i], "$.objects[" + std::to_string(i) + "]");
        if (!faults.empty()) throw std::invalid_argument(faults.front());
    }
    objects_ = std::move(*objects);
}

std::shared_ptr<SceneAsset> SceneAsset::Decode(std::string name, std::span<const std::uint8_t> bytes) {
    return std::make_shared<SceneAsset>(std::move(name), SceneObjectBuilder::ParseDocument(bytes));
}

// An empty array rather than null, so the value is still an array, as the constructor left it.
void SceneAsset::ReleasePayload() { objects_ = nlohmann::json::array(); }

}  // namespace engine
