#pragma once
// Loads bundles at once or asynchronously, their direct dependencies first,
// and keeps each loaded bundle cached with a reference count: every load adds
// one, every release takes one, and at zero the bundle is unloaded with its
// objects and its dependencies are released in turn. Dropping a handle
// releases nothing. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetBundleManifest.h"
#include "shell/resources/BundleTask.h"
#include "shell/resources/LoadTaskR.h"

class BundleManager {
public:
    BundleManager() = delete;

    // The dependency table; null until Init succeeds. Scripts may replace it.
    static inline std::shared_ptr<engine::AssetBundleManifest> manifest;

    // Loads the bundle `manifestName` ("data") and takes its manifest asset.
    static void Init(const std::string& manifestName);
    // Advances the asynchronous loads; once per frame.
    static void Update();

    static std::shared_ptr<BundleTask> FindCache(std::string_view path, LoadSource source);
    static std::shared_ptr<BundleTask> FindLoadTask(std::string_view path, LoadSource source);
    // The manifest's direct dependencies of `path`; empty without a manifest.
    static std::vector<std::string> GetDirectDependencies(std::string_view path, LoadSource source);

    // Synchronous load; always a handle (its resource is null when the bundle
    // could not be loaded). Takes over an asynchronous load of the same bundle.
    static std::shared_ptr<LoadTaskR> LoadTask(std::string_view path, LoadSource source);
    // Asynchronous load; always a handle.
    static std::shared_ptr<LoadTaskR> LoadAsync(std::string_view path, LoadSource source);

    // Releases one reference of a cached bundle.
    static void UnloadAssetBundles(std::string_view path, LoadSource source);
    // Drops every bundle; with `unloadAsset` the objects taken from them are destroyed too.
    static void UnloadAllAssetBundles(bool unloadAsset);

    static int cacheCount() { return static_cast<int>(m_Cache.size()); }
    static int taskCount() { return static_cast<int>(m_Taskes.size()); }
    static const std::vector<std::shared_ptr<BundleTask>>& cache() { return m_Cache; }
    static const std::vector<std::shared_ptr<BundleTask>>& taskes() { return m_Taskes; }

private:
    static void UpdateTaskes();
    // `chain` holds the bundles whose dependencies are being loaded, so that
    // a manifest with a cycle cannot recurse forever.
    static std::shared_ptr<LoadTaskR> LoadTask(std::string_view path, LoadSource source,
                                               std::vector<std::string>& chain);
    static std::shared_ptr<LoadTaskR> LoadAsync(std::string_view path, LoadSource source,
                                                std::vector<std::string>& chain);
    static bool BreaksCycle(std::string_view path, const std::vector<std::string>& chain);

    static inline std::vector<std::shared_ptr<BundleTask>> m_Cache;
    static inline std::vector<std::shared_ptr<BundleTask>> m_Taskes;
};
