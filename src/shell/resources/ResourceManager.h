#pragma once
// The manager procedures and scripts load assets, scenes, raw data and text
// through. It maps asset paths to bundle paths, advances the bundle and asset
// loads once per frame and offers the calls that release bundles. It keeps
// no state of its own. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Routine.h"
#include "shell/app/Manager.h"
#include "shell/resources/LoadManager.h"
#include "shell/resources/LoadTask.h"
#include "shell/resources/LoadTaskR.h"

class ResourceManager : public Manager {
public:
    std::string_view TypeName() const override { return "ResourceManager"; }

    // Bundles of scenes: "scenes/assetbundle/<scene>.unity.unity3d".
    static constexpr const char* SceneBundleFolder = "scenes/assetbundle/";

    // Lower case; "data" unchanged; ".unity3d" appended (cut off in development mode).
    static std::string GetRealPath(std::string_view abName);

    // Drops every cached bundle (objects taken from them stay), then loads the manifest.
    void Initialize(const std::string& manifestName);
    // Bundle step, then asset step.
    void Update();
    void OnFrame() override { Update(); }

    ::LoadTask::Resource LoadAsset(std::string_view path, std::string_view name = {},
                                   engine::AssetType assetType = engine::AssetType::Any,
                                   LoadSource source = LoadSource::Auto);
    std::shared_ptr<LoadTaskR> LoadAssetAsync(std::string_view path, std::string_view name = {},
                                              engine::AssetType assetType = engine::AssetType::Any,
                                              LoadSource source = LoadSource::Auto);

    // Loads the scene's bundle when there is one, then the scene itself
    // (possibly a built-in one) under the name as given.
    void LoadScene(const std::string& loadSceneName, bool isAdditive);
    engine::Routine<> LoadSceneAsync(std::string loadSceneName, bool isAdditive);

    // Whether the bundle for `path` (".unity3d" appended) exists in either place.
    bool FileExists(std::string_view path) const;
    std::int64_t GetFileSize(std::string_view path) const;
    std::optional<LoadManager::Bytes> LoadData(std::string_view path) const;
    std::string LoadText(std::string_view path) const;
    std::string LoadText(std::string_view path, LoadSource source, std::optional<TextEncoding> encoding) const;

    // Drops every bundle and destroys what was taken from them.
    void Clear();
    // Releases one reference of the bundle for `bundlePath`.
    void ClearAssetBundles(std::string_view bundlePath);

    void ShowResourceView(bool show);
    bool IsShowResourceView() const;

    // A full collection of the script heap, so that bundles and assets only
    // collected script handles still held are given back.
    static void CollectGarbage();

private:
    engine::World& WorldRef() const;
};
