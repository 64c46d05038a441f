#pragma once
// Loads scenes by name into a World, replacing the open scenes or adding one.
// A scene is looked up first in the loaded bundles (a SceneAsset whose name,
// or stored path's file name without ".unity"/".scene", equals the requested
// name ignoring case), then among the built-in scenes registered here. A
// scene found in neither place logs an error naming it and loads nothing.
// Main thread.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/World.h"

namespace engine {

class AssetLoader;
class SceneAsset;
class SceneLoadOperation;

class SceneLoader {
public:
    // Fills a freshly made, empty scene (the start scene of the player, test scenes).
    using Builder = std::function<void(World&, Scene&)>;

    explicit SceneLoader(World& world);

    void AddBuiltInScene(std::string name, Builder build);
    void AddBuiltInScene(std::shared_ptr<const SceneAsset> scene);
    bool HasBuiltInScene(std::string_view name) const;
    // Whether LoadScene would find the scene now.
    bool CanLoad(std::string_view name) const;

    // Builds the scene at once. False (and nothing changed) when the scene is
    // unknown or its objects do not build (logged with the scene and reason).
    bool LoadScene(std::string_view name, World::LoadMode mode);
    // Decodes the scene on the loader thread and builds it at the start of a
    // later frame; the operation is done after that frame's build. Unknown
    // scenes log at once and return an operation that is already done and failed.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name, World::LoadMode mode);
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name, World::LoadMode mode,
                                                       AssetLoader& loader);

    // Builds a scene asset's objects into the world as a new scene named
    // `sceneName` (the asset's name when empty). Everything is checked first,
    // so a scene that cannot be built leaves the open scenes as they are.
    static bool BuildScene(World& world, const SceneAsset& scene, World::LoadMode mode,
                           std::string_view sceneName = {});

private:
    struct Found;
    Found Locate(std::string_view name) const;
    static bool BuildBuiltIn(World& world, const std::string& name, const Builder& build, World::LoadMode mode);

    World& world_;
    std::map<std::string, Builder, std::less<>> builders_;  // key: lower-case name
    std::map<std::string, std::shared_ptr<const SceneAsset>, std::less<>> builtInAssets_;
};

}  // namespace engine
