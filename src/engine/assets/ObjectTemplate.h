#pragma once
// An object template: a JSON tree of scene objects with their components and
// fields (layout in docs/formats.md), instantiated into a World through its
// component registry.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/assets/Asset.h"

namespace engine {

class SceneObject;
class Transform;
class World;

class ObjectTemplate : public Asset {
public:
    static constexpr AssetType kType = AssetType::ObjectTemplate;
    // `root` must be a node (see SceneObjectBuilder); throws
    // std::invalid_argument "<json path>: reason" when its shape is wrong.
    ObjectTemplate(std::string name, nlohmann::json root);
    std::string_view TypeName() const override { return "ObjectTemplate"; }

    const nlohmann::json& Root() const { return root_; }

    static std::shared_ptr<ObjectTemplate> Decode(std::string name, std::span<const std::uint8_t> bytes);

protected:
    void ReleasePayload() override;

private:
    nlohmann::json root_;
};

// Builds a copy of the template under `parent` (a new root of the active scene
// when null). On any failure (unknown component type or field, a bad value, a
// destroyed template) logs one error naming the template, the JSON path and
// the reason, leaves nothing in the scene and returns null.
SceneObject* Instantiate(const ObjectTemplate& original, World& world, Transform* parent = nullptr);
SceneObject* Instantiate(const ObjectTemplate& original, Transform& parent);

}  // namespace engine
