/*
 * Fronts the static loaders with one manager. Asset requests have their path turned into a bundle
 * path by GetRealPath and go to AssetManager; scene loads fetch the scene's bundle from
 * BundleManager before asking the world's SceneLoader; raw data and text go to LoadManager with
 * the path unchanged. Asynchronous loads advance only through Update, which runs each frame. The
 * calls that release bundles finish with a script collection.
 */
#include "shell/resources/ResourceManager.h"

#include "engine/assets/SceneLoadOperation.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "shell/app/Facade.h"
#include "shell/app/ManagerName.h"
#include "shell/resources/AssetManager.h"
#include "shell/resources/BundleManager.h"
#include "shell/resources/PathText.h"
#include "shell/resources/ResourceView.h"
#include "shell/script/LuaManager.h"

namespace {

constexpr std::string_view kBundleSuffix = ".unity3d";

using pathtext::EndsWith;
using pathtext::Lower;

// Returns the path without ".unity3d", because FileExists appends that itself; "level1" gives
// "scenes/assetbundle/level1.unity". The callers add the suffix only when they load the bundle.
std::string SceneBundlePath(std::string_view sceneName) {
    return std::string(ResourceManager::SceneBundleFolder) + std::string(sceneName) + ".unity";
}

engine::World::LoadMode ModeOf(bool isAdditive) {
    return isAdditive ? engine::World::LoadMode::Additive : engine::World::LoadMode::Replace;
}

}  // namespace

// Running a result through again changes nothing, so callers may pass a short or a full name:
// "UI/Shop" and "ui/shop.unity3d" both give "ui/shop.unity3d".
std::string ResourceManager::GetRealPath(std::string_view abName) {
    std::string name = Lower(abName);
    // Must come before the suffix step, or the data name would be turned into a bundle name.
    if (name == LoadManager::DATA) return name;
    if (LoadManager::loadFromEditor) {
        // The name is already lower case here, so a suffix written as ".Unity3D" is recognised
        // too.
        if (EndsWith(name, kBundleSuffix)) name.resize(name.size() - kBundleSuffix.size());
        return name;
    }
    if (!EndsWith(name, kBundleSuffix)) name += kBundleSuffix;
    return name;
}

void ResourceManager::Initialize(const std::string& manifestName) {
    // Runs before Init so that the new manifest starts with an empty cache. In development mode
    // the cache is still emptied, but no manifest is loaded.
    BundleManager::UnloadAllAssetBundles(false);
    if (!LoadManager::loadFromEditor) BundleManager::Init(manifestName);
}

void ResourceManager::Update() {
    // Bundles go first so that the asset step sees the bundle progress made in this same frame.
    BundleManager::Update();
    AssetManager::Update();
}

::LoadTask::Resource ResourceManager::LoadAsset(std::string_view path, std::string_view name,
                                                engine::AssetType assetType, LoadSource source) {
    return AssetManager::Load(GetRealPath(path), name, assetType, source);
}

std::shared_ptr<LoadTaskR> ResourceManager::LoadAssetAsync(std::string_view path, std::string_view name,
                                                           engine::AssetType assetType, LoadSource source) {
    return AssetManager::LoadAsync(GetRealPath(path), name, assetType, source);
}

engine::World& ResourceManager::WorldRef() const { return GetSceneObject()->GetWorld(); }

void ResourceManager::LoadScene(const std::string& loadSceneName, bool isAdditive) {
    std::string bundlePath = SceneBundlePath(Lower(loadSceneName));
    if (FileExists(bundlePath)) {
        // The handle is dropped: the scene's bundle stays cached with one reference.
        BundleManager::LoadTask(bundlePath + std::string(kBundleSuffix), LoadSource::Auto);
    } else {
        engine::Log::Info(bundlePath + " not Exists");
    }
    WorldRef().Service<engine::SceneLoader>().LoadScene(loadSceneName, ModeOf(isAdditive));
}

// The name is taken by value because the coroutine outlives the call; a reference to the caller's
// string could dangle after the first wait.
engine::Routine<> ResourceManager::LoadSceneAsync(std::string loadSceneName, bool isAdditive) {
    std::string bundlePath = SceneBundlePath(loadSceneName);
    if (FileExists(bundlePath)) {
        std::shared_ptr<LoadTaskR> bundle = BundleManager::LoadAsync(bundlePath + std::string(kBundleSuffix), LoadSource::Auto);
        // Suspends until the bundle's task is done, so the scene load below does not start while
        // the bundle is still loading.
        co_await bundle;
    } else {
        engine::Log::Info(bundlePath + " not Exists");
    }
    std::shared_ptr<engine::SceneLoadOperation> scene =
        WorldRef().Service<engine::SceneLoader>().LoadSceneAsync(loadSceneName, ModeOf(isAdditive));
    co_await scene;
}

// Expects the path without the bundle suffix, whereas GetFileSize and LoadData take the path as it
// stands.
bool ResourceManager::FileExists(std::string_view path) const {
    return LoadManager::FileExists(std::string(path) + std::string(kBundleSuffix), LoadSource::Auto);
}

std::int64_t ResourceManager::GetFileSize(std::string_view path) const {
    return LoadManager::GetFileSize(path, LoadSource::Auto);
}

std::optional<LoadManager::Bytes> ResourceManager::LoadData(std::string_view path) const {
    return LoadManager::LoadData(path, LoadSource::Auto);
}

std::string ResourceManager::LoadText(std::string_view path) const { return LoadManager::LoadText(path); }

std::string ResourceManager::LoadText(std::string_view path, LoadSource source,
                                      std::optional<TextEncoding> encoding) const {
    return LoadManager::LoadText(path, source, encoding);
}

void ResourceManager::Clear() {
    // Unloading comes before the collection, which then frees script handles that still held on to
    // bundles or assets.
    BundleManager::UnloadAllAssetBundles(true);
    CollectGarbage();
}

void ResourceManager::ClearAssetBundles(std::string_view bundlePath) {
    BundleManager::UnloadAssetBundles(GetRealPath(bundlePath), LoadSource::Auto);
    CollectGarbage();
}

void ResourceManager::ShowResourceView(bool show) {
    engine::SceneObject* host = GetSceneObject();
    auto* view = host->GetComponent<ResourceView>();
    // The view is created on the first call, even one that passes false, and later calls only
    // switch it on or off.
    if (!view) view = host->AddComponent<ResourceView>();
    view->SetEnabled(show);
}

bool ResourceManager::IsShowResourceView() const {
    auto* view = GetSceneObject()->GetComponent<ResourceView>();
    return view && view->Enabled();
}

void ResourceManager::CollectGarbage() {
    // Without a Lua manager there is no script heap to collect, and the call does nothing.
    if (auto* lua = Facade::GetManager<LuaManager>(ManagerName::Lua)) lua->LuaGC();
}
