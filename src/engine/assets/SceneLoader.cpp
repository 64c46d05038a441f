/*
 * Finds a scene by name and builds it into a World, either within the call or from a frame hook.
 * Locate fills a Found with one source; a builder function goes to BuildBuiltIn and a scene asset
 * to BuildScene, which validates the objects before it opens the new scene. The asynchronous path
 * ends in the same two functions, but keeps what it found until a later BeginFrame. Both make the
 * new scene active while it is filled, and an additive load then makes the earlier scene active
 * again.
 */
#include "engine/assets/SceneLoader.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleRequest.h"
#include "engine/assets/AssetLoader.h"
#include "engine/assets/AssetNames.h"
#include "engine/assets/SceneAsset.h"
#include "engine/assets/SceneLoadOperation.h"
#include "engine/assets/SceneObjectBuilder.h"
#include "engine/core/Log.h"

#include <optional>

namespace engine {

// At most one of bundle, builder and asset is set; none set means not found. builder points into
// the loader's builders_ map, so it is good only while that entry stays as it is.
struct SceneLoader::Found {
    std::shared_ptr<AssetBundle> bundle;  // set when found in a loaded bundle
    std::string entry;                    // the stored asset name
    const Builder* builder = nullptr;
    std::shared_ptr<const SceneAsset> asset;
    std::string name;  // the name scenes are made under
    explicit operator bool() const { return bundle || builder || asset; }
};

namespace {
// Compares the whole stored name first, then its last path segment without the extension. Stored
// "Levels/Cave.unity" matches "levels/cave.unity" and "cave" but not "cave.unity", because a
// segment with a known extension is compared only without it.
bool SceneNameMatches(std::string_view stored, std::string_view wanted) {
    if (AssetNames::EqualsIgnoreCase(stored, wanted)) return true;
    std::string_view segment = stored;
    if (auto slash = segment.find_last_of('/'); slash != std::string_view::npos) segment.remove_prefix(slash + 1);
    // The size test is strict, so a segment that is nothing but ".unity" is not cut down to an
    // empty name.
    for (std::string_view ext : {".unity", ".scene"})
        if (segment.size() > ext.size() && AssetNames::EqualsIgnoreCase(segment.substr(segment.size() - ext.size()), ext))
            return AssetNames::EqualsIgnoreCase(segment.substr(0, segment.size() - ext.size()), wanted);
    return AssetNames::EqualsIgnoreCase(segment, wanted);
}
}  // namespace

SceneLoader::SceneLoader(World& world) : world_(world) {}

void SceneLoader::AddBuiltInScene(std::string name, Builder build) {
    // Registering a name again, in whatever letter case, replaces the earlier builder.
    builders_[AssetNames::ToLower(name)] = std::move(build);
}

void SceneLoader::AddBuiltInScene(std::shared_ptr<const SceneAsset> scene) {
    // The key is made before the move below, which leaves scene null.
    std::string key = AssetNames::ToLower(scene->Name());
    builtInAssets_[key] = std::move(scene);
}

bool SceneLoader::HasBuiltInScene(std::string_view name) const {
    std::string key = AssetNames::ToLower(name);
    return builders_.contains(key) || builtInAssets_.contains(key);
}

// The first match ends the search, so a bundled scene hides a built-in one of the same name.
// f.name keeps the requested spelling, while f.entry keeps the stored one that the bundle is asked
// for.
SceneLoader::Found SceneLoader::Locate(std::string_view name) const {
    Found f;
    f.name = std::string(name);
    if (name.empty()) return f;
    for (auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) {
        // Scenes go by their own rule (".unity"/".scene" dropped), and only scene entries count.
        for (auto& stored : bundle->GetAllAssetNames()) {
            if (!SceneNameMatches(stored, name) || bundle->GetAssetType(stored) != AssetType::Scene) continue;
            f.bundle = bundle;
            f.entry = stored;
            return f;
        }
    }
    std::string key = AssetNames::ToLower(name);
    // A builder wins over an asset registered under the same key.
    if (auto b = builders_.find(key); b != builders_.end()) f.builder = &b->second;
    else if (auto a = builtInAssets_.find(key); a != builtInAssets_.end()) f.asset = a->second;
    return f;
}

bool SceneLoader::CanLoad(std::string_view name) const { return static_cast<bool>(Locate(name)); }

bool SceneLoader::BuildBuiltIn(World& world, const std::string& name, const Builder& build, World::LoadMode mode) {
    // Followed only after an additive load; a replacing load closes the open scenes, and this one
    // may be among them.
    Scene* previous = &world.ActiveScene();
    Scene& scene = world.NewScene(name, mode);
    world.SetActiveScene(scene);
    build(world, scene);
    if (mode == World::LoadMode::Additive) world.SetActiveScene(*previous);
    return true;
}

bool SceneLoader::BuildScene(World& world, const SceneAsset& asset, World::LoadMode mode, std::string_view sceneName) {
    std::string name = sceneName.empty() ? asset.Name() : std::string(sceneName);
    // Check everything first: a scene that cannot be built must not replace the open ones.
    const auto references = SceneObjectBuilder::BundleReferences(asset);
    for (std::size_t i = 0; i < asset.Objects().size(); ++i) {
        // Faults carry the object's place in the document, so the third object reports under
        // "$.objects[2]". Only the first fault of the first bad object is logged.
        auto faults = SceneObjectBuilder::Validate(asset.Objects()[i], world.Components(),
                                                   "$.objects[" + std::to_string(i) + "]", references);
        if (!faults.empty()) {
            Log::Error("Scene " + name + " not loaded: " + faults.front());
            return false;
        }
    }
    Scene* previous = &world.ActiveScene();
    Scene& scene = world.NewScene(name, mode);
    world.SetActiveScene(scene);
    bool ok = true;
    for (auto& node : asset.Objects()) {
        // One object's failure does not stop the others: it is logged, the rest are still built,
        // and the result becomes false.
        try {
            SceneObjectBuilder::Build(world, node, nullptr, references);
        } catch (const std::invalid_argument& e) {
            Log::Error("Scene " + name + ": " + e.what());
            ok = false;
        }
    }
    if (mode == World::LoadMode::Additive) world.SetActiveScene(*previous);
    return ok;
}

bool SceneLoader::LoadScene(std::string_view name, World::LoadMode mode) {
    Found f = Locate(name);
    if (!f) {
        Log::Error("Scene '" + std::string(name) +
                   "' couldn't be loaded: it is neither in a loaded scene bundle nor a built-in scene");
        return false;
    }
    if (f.builder) return BuildBuiltIn(world_, f.name, *f.builder, mode);
    std::shared_ptr<const SceneAsset> asset = f.asset;
    if (f.bundle) asset = f.bundle->LoadAsset<SceneAsset>(f.entry);
    // A null asset ends the load before any open scene is touched.
    if (!asset) return false;
    // The scene takes the name it was asked for, as callers look it up by that name.
    return BuildScene(world_, *asset, mode, f.name);
}

std::shared_ptr<SceneLoadOperation> SceneLoader::LoadSceneAsync(std::string_view name, World::LoadMode mode) {
    return LoadSceneAsync(name, mode, AssetLoader::Shared());
}

// Starts the bundle load, if there is one, and adds a BeginFrame hook that polls it and builds
// once it is done. The hook shares the operation with the caller, who may drop it without stopping
// the load.
std::shared_ptr<SceneLoadOperation> SceneLoader::LoadSceneAsync(std::string_view name, World::LoadMode mode,
                                                                AssetLoader& loader) {
    auto op = std::make_shared<SceneLoadOperation>(std::string(name));
    Found f = Locate(name);
    if (!f) {
        Log::Error("Scene '" + std::string(name) +
                   "' couldn't be loaded: it is neither in a loaded scene bundle nor a built-in scene");
        op->Finish(false);
        return op;
    }
    std::shared_ptr<AssetBundleRequest> request;
    if (f.bundle) request = f.bundle->LoadAssetAsync(f.entry, AssetType::Scene, loader);
    std::optional<Builder> builder;
    // The function itself is copied, since registering the same name again before the hook runs
    // would change what f.builder points to.
    if (f.builder) builder = *f.builder;
    // The build runs at the start of a later frame, never inside the caller's frame step.
    auto token = std::make_shared<int>(0);
    // The hook captures the World and not this loader, which may therefore go away while the load
    // is pending. The token is a shared int because the hook's id is known only after AddFrameHook
    // returns, when the lambda already exists.
    World& world = world_;
    *token = world.AddFrameHook(FramePhase::BeginFrame, [&world, op, request, builder, asset = f.asset,
                                                         sceneName = f.name, mode, token] {
        if (request && !request->IsDone()) {
            op->SetProgress(0.5f);
            return;
        }
        // Without this the hook would build the scene again on each following frame.
        world.RemoveFrameHook(*token);
        bool ok = false;
        if (builder) {
            ok = BuildBuiltIn(world, sceneName, *builder, mode);
        } else {
            std::shared_ptr<const SceneAsset> scene = asset;
            // The cast gives null for a missing asset or one of another type, and ok then stays
            // false without a call to BuildScene.
            if (request) scene = std::dynamic_pointer_cast<SceneAsset>(request->GetAsset());
            ok = scene && BuildScene(world, *scene, mode, sceneName);
        }
        // Set after the build, so a caller that sees the operation done never finds the build
        // still to come.
        op->Finish(ok);
    });
    return op;
}
}  // namespace engine
