#pragma once
// Turns JSON object nodes into scene objects through the World's component
// registry. A node:
//   {"name": "Panel", "active": true, "layer": 5, "tag": "",
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees) or [x, y, z, w],
//    "scale": [x, y, z],
//    "components": [{"type": "Text", "fields": {"text": "Hi"}}, ...],
//    "children": [node, ...]}
// Only "name" is required. Component fields may name other objects of the same
// tree by a path relative to the tree's root ("Panel/Title"), and assets by
// their path below the assets folder, found through the builder's AssetLookup
// (see AssetFieldContext).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetType.h"

namespace engine {

class ComponentRegistry;
class SceneObject;
class Transform;
class World;

class SceneObjectBuilder {
public:
    // Objects nest at most this many levels, the root being level 1. Checking
    // and building a tree recurse once per level, so a deeper one is refused
    // by the shape check rather than allowed to exhaust the stack.
    static constexpr int kMaxDepth = 256;
    // Template and scene files nest their JSON at most this deep: room for
    // kMaxDepth objects (two JSON levels each) with nested field values.
    // Enforced while parsing, before anything that recurses over the
    // document (a copy, the shape check) sees it.
    static constexpr int kMaxJsonDepth = 1024;

    // Parses a template or scene file. Throws std::invalid_argument "not
    // valid JSON" or "JSON nested deeper than 1024 levels".
    static nlohmann::json ParseDocument(std::span<const std::uint8_t> bytes);

    // The asset of a kind at a path, or null; may throw std::invalid_argument
    // with the reason. An empty lookup finds nothing.
    using AssetLookup = std::function<std::shared_ptr<Asset>(std::string_view path, AssetType type)>;
    // What a template or scene loaded from a bundle may name: the assets of
    // its own bundle and of the loaded bundles it depends on
    // (AssetBundle::LoadReferenced). Nothing for one made in code.
    static AssetLookup BundleReferences(const Asset& owner);

    // Shape of a node tree without the registry: keys, value kinds, required
    // name, nesting depth. Returns one "<json path>: reason" per fault, empty
    // when sound.
    static std::vector<std::string> CheckShape(const nlohmann::json& node, const std::string& jsonPath = "");

    // Shape plus the registry: unknown component types and fields, and field
    // values the setters refuse (checked on components that are never attached).
    static std::vector<std::string> Validate(const nlohmann::json& node, const ComponentRegistry& registry,
                                             const std::string& jsonPath = "", AssetLookup assets = {});

    // Builds the tree under `parent` (a root of the active scene when null).
    // The tree is built inactive and switched to its own active flag at the
    // end, so no component hook runs on a half-made tree. On failure the
    // partial tree is destroyed and std::invalid_argument "<json path>: reason"
    // is thrown.
    static SceneObject* Build(World& world, const nlohmann::json& node, Transform* parent, AssetLookup assets = {});
};

}  // namespace engine
