/*
 * Turns a bundle path and an asset name into an AssetTask and gives callers a LoadTaskR handle on
 * it. LoadTask completes the task before returning, and Load simply unwraps its resource.
 * LoadAsync queues the task in m_Taskes, where Update advances it each frame and drops it once
 * done. Both look in that list first for a task they can share, using the path with its suffix
 * already added.
 */
#include "shell/resources/AssetManager.h"

#include "engine/core/Log.h"
#include "shell/resources/BundleManager.h"
#include "shell/resources/PathText.h"

namespace {

constexpr std::string_view kBundleSuffix = ".unity3d";

}  // namespace

std::string AssetManager::CheckPathExtension(std::string_view path) {
    if (path == "data") return std::string(path);
    if (pathtext::EndsWith(path, kBundleSuffix)) return std::string(path);
    return std::string(path) + std::string(kBundleSuffix);
}

::LoadTask::Resource AssetManager::Load(std::string_view path, std::string_view name, engine::AssetType assetType,
                                      LoadSource source) {
    auto handle = LoadTask(path, name, assetType, source);
    return handle ? handle->resource() : nullptr;
}

std::shared_ptr<LoadTaskR> AssetManager::LoadTask(std::string_view path, std::string_view name,
                                                  engine::AssetType assetType, LoadSource source) {
    std::string bundlePath = CheckPathExtension(path);
    auto bundleHandle = BundleManager::LoadTask(bundlePath, source);
    if (!bundleHandle->resource()) return nullptr;
    // A matching asynchronous load still in the queue is finished here instead of being repeated.
    // It stays in m_Taskes until the next UpdateTaskes, which finds it done and removes it. A task
    // newly made here is never queued.
    auto task = FindLoadTask(bundlePath, name, source);
    if (!task)
        task = std::make_shared<AssetTask>(assetType, bundlePath, std::string(name), source, std::move(bundleHandle));
    task->ForceDone();
    return std::make_shared<LoadTaskR>(task);
}

std::shared_ptr<LoadTaskR> AssetManager::LoadAsync(std::string_view path, std::string_view name,
                                                   engine::AssetType assetType, LoadSource source) {
    std::string bundlePath = CheckPathExtension(path);
    if (auto shared = FindLoadTask(bundlePath, name, source)) return std::make_shared<LoadTaskR>(shared);
    auto bundleHandle = BundleManager::LoadAsync(bundlePath, source);
    if (!bundleHandle) {
        engine::Log::Warning("Load Bundle Failed " + bundlePath);
        return nullptr;
    }
    auto task = std::make_shared<AssetTask>(assetType, bundlePath, std::string(name), source, std::move(bundleHandle));
    m_Taskes.push_back(task);
    return std::make_shared<LoadTaskR>(task);
}

std::shared_ptr<AssetTask> AssetManager::FindLoadTask(std::string_view path, std::string_view name,
                                                      LoadSource source) {
    for (const auto& task : m_Taskes)
        if (task->PathEquals(path, name, source)) return task;
    return nullptr;
}

void AssetManager::Update() { UpdateTaskes(); }

void AssetManager::UpdateTaskes() {
    // Going from the back keeps erasure simple: with three tasks and the middle one done, erasing
    // index 1 moves the last, already visited, into its place and the loop goes on to 0.
    for (std::size_t i = m_Taskes.size(); i-- > 0;) {
        // This copy of the pointer keeps the task alive while it is updated and erased.
        auto task = m_Taskes[i];
        task->Update();
        if (task->isDone()) m_Taskes.erase(m_Taskes.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
