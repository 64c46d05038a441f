#pragma once
// A scene as stored in a scene bundle: its name and its root object nodes
// (the same node layout as object templates).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/assets/Asset.h"

namespace engine {

class SceneAsset : public Asset {
public:
    static constexpr AssetType kType = AssetType::Scene;
    // `document` is {"objects": [node, ...]}; throws std::invalid_argument
    // "<json path>: reason" when its shape is wrong.
    SceneAsset(std::string name, nlohmann::json document);
    std::string_view TypeName() const override { return "SceneAsset"; }

    // The root nodes, in order.
    const nlohmann::json& Objects() const { return objects_; }

    static std::shared_ptr<SceneAsset> Decode(std::string name, std::span<const std::uint8_t> bytes);

protected:
    void ReleasePayload() override;

private:
    nlohmann::json objects_;
};

}  // namespace engine
