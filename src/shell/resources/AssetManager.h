#pragma once
// Loads assets at once or asynchronously on top of the bundle layer. Each
// load takes one reference on the asset's bundle (given back through
// BundleManager::UnloadAssetBundles); concurrent asynchronous requests for the
// same asset share one task. Assets are not cached here. Main thread only.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shell/resources/AssetTask.h"
#include "shell/resources/LoadTaskR.h"

// An asset loaded under a typed call is of another type.
class AssetTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AssetManager {
public:
    AssetManager() = delete;

    // "data" and paths ending with ".unity3d" unchanged; others get ".unity3d".
    static std::string CheckPathExtension(std::string_view path);

    static ::LoadTask::Resource Load(std::string_view path, std::string_view name,
                                   engine::AssetType assetType = engine::AssetType::Any,
                                   LoadSource source = LoadSource::Auto);
    // Throws AssetTypeError when the loaded asset is not a T.
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path, std::string_view name, LoadSource source = LoadSource::Auto);

    // Null when the bundle could not be loaded.
    static std::shared_ptr<LoadTaskR> LoadTask(std::string_view path, std::string_view name,
                                               engine::AssetType assetType = engine::AssetType::Any,
                                               LoadSource source = LoadSource::Auto);
    static std::shared_ptr<LoadTaskR> LoadAsync(std::string_view path, std::string_view name,
                                                engine::AssetType assetType = engine::AssetType::Any,
                                                LoadSource source = LoadSource::Auto);
    static std::shared_ptr<AssetTask> FindLoadTask(std::string_view path, std::string_view name, LoadSource source);
    // Advances the asynchronous loads; once per frame, after the bundle step.
    static void Update();

    static const std::vector<std::shared_ptr<AssetTask>>& taskes() { return m_Taskes; }
    static int taskCount() { return static_cast<int>(m_Taskes.size()); }

private:
    static void UpdateTaskes();
    static inline std::vector<std::shared_ptr<AssetTask>> m_Taskes;
};

template <class T>
std::shared_ptr<T> AssetManager::Load(std::string_view path, std::string_view name, LoadSource source) {
    auto resource = Load(path, name, T::kType, source);
    if (!resource) return nullptr;
    auto typed = std::dynamic_pointer_cast<T>(resource);
    if (!typed)
        throw AssetTypeError("asset " + std::string(name) + " in " + std::string(path) + " is a " +
                             std::string(resource->TypeName()));
    return typed;
}
