/*
 * Keeps bundles in two lists that every entry point shares: m_Taskes for asynchronous loads still
 * running and m_Cache for finished ones. A load looks for an existing task first, then walks the
 * manifest's dependencies recursively, and only then creates its own task. Update moves finished
 * tasks from the first list to the second, while a synchronous load pulls a running task over at
 * once. Init has to succeed before dependencies are known; until then bundles load without any.
 */
#include "shell/resources/BundleManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "shell/resources/LoadManager.h"

namespace {

std::shared_ptr<BundleTask> FindIn(const std::vector<std::shared_ptr<BundleTask>>& list, std::string_view path,
                                   LoadSource source) {
    for (const auto& task : list)
        if (task->PathEquals(path, source)) return task;
    return nullptr;
}

void Remove(std::vector<std::shared_ptr<BundleTask>>& list, const std::shared_ptr<BundleTask>& task) {
    list.erase(std::remove(list.begin(), list.end(), task), list.end());
}

}  // namespace

// The manifest bundle is itself loaded through LoadTask, while the dependency table is normally
// still null. Its handle goes out of scope here without giving up the reference, so the bundle
// stays cached. On failure the previous manifest is left in place.
void BundleManager::Init(const std::string& manifestName) {
    auto handle = LoadTask(manifestName, LoadSource::Auto);
    auto task = std::dynamic_pointer_cast<BundleTask>(handle->task);
    auto bundle = task ? task->bundle() : nullptr;
    if (!bundle) return;
    auto loaded = bundle->LoadAsset<engine::AssetBundleManifest>(engine::AssetBundleManifest::kAssetName);
    if (!loaded) {
        engine::Log::Error("BundleManager: bundle " + manifestName + " holds no " +
                           std::string(engine::AssetBundleManifest::kAssetName));
        return;
    }
    manifest = std::move(loaded);
}

void BundleManager::Update() { UpdateTaskes(); }

std::shared_ptr<BundleTask> BundleManager::FindCache(std::string_view path, LoadSource source) {
    return FindIn(m_Cache, path, source);
}

std::shared_ptr<BundleTask> BundleManager::FindLoadTask(std::string_view path, LoadSource source) {
    return FindIn(m_Taskes, path, source);
}

std::vector<std::string> BundleManager::GetDirectDependencies(std::string_view path, LoadSource /*source*/) {
    if (!manifest) return {};
    return manifest->GetDirectDependencies(path);
}

// The chain already ends with the bundle whose dependencies are being read, so a bundle listing
// itself is caught too. With A needing B and B needing A, the chain is A, B when A comes up again,
// and the message names B.
bool BundleManager::BreaksCycle(std::string_view path, const std::vector<std::string>& chain) {
    for (const std::string& outer : chain) {
        if (LoadManager::PathEquals(outer, path)) {
            engine::Log::Error("BundleManager: the manifest makes " + std::string(path) +
                               " depend on itself through " + chain.back() + "; that dependency is skipped");
            return true;
        }
    }
    return false;
}

std::shared_ptr<LoadTaskR> BundleManager::LoadTask(std::string_view path, LoadSource source) {
    std::vector<std::string> chain;
    return LoadTask(path, source, chain);
}

std::shared_ptr<LoadTaskR> BundleManager::LoadTask(std::string_view path, LoadSource source,
                                                   std::vector<std::string>& chain) {
    // A hit counts on this bundle alone; its dependencies are not counted again, which matches the
    // release, where they are let go only when this count reaches zero.
    if (auto cached = FindCache(path, source)) {
        ++cached->referenceCount;
        return std::make_shared<LoadTaskR>(cached);
    }

    std::vector<std::shared_ptr<LoadTaskR>> deps;
    chain.emplace_back(path);
    for (const std::string& name : GetDirectDependencies(path, source))
        if (!BreaksCycle(name, chain)) deps.push_back(LoadTask(name, source, chain));
    // Popping keeps the chain to the current branch. If A needs B and C, and both need D, the
    // second visit to D is a plain cache hit and not a cycle.
    chain.pop_back();

    std::shared_ptr<BundleTask> task = FindLoadTask(path, source);
    if (task) {
        // Taken over: finished here and cached like a synchronous load.
        Remove(m_Taskes, task);
        // References from the asynchronous requests are kept: one earlier request plus this one
        // makes 2.
        ++task->referenceCount;
        task->ForceDone();
    } else {
        task = std::make_shared<BundleTask>();
        task->SetDone(LoadManager::LoadAssetBundle(path, source));
    }
    task->path = std::string(path);
    task->source = source;
    task->SetDependencies(std::move(deps));
    // A bundle that failed to load is cached as well, with a null resource, so later requests get
    // that same task without a new attempt while it stays cached.
    m_Cache.push_back(task);
    return std::make_shared<LoadTaskR>(task);
}

std::shared_ptr<LoadTaskR> BundleManager::LoadAsync(std::string_view path, LoadSource source) {
    std::vector<std::string> chain;
    return LoadAsync(path, source, chain);
}

std::shared_ptr<LoadTaskR> BundleManager::LoadAsync(std::string_view path, LoadSource source,
                                                    std::vector<std::string>& chain) {
    if (auto cached = FindCache(path, source)) {
        ++cached->referenceCount;
        return std::make_shared<LoadTaskR>(cached);
    }
    if (auto running = FindLoadTask(path, source)) {
        ++running->referenceCount;
        return std::make_shared<LoadTaskR>(running);
    }

    std::vector<std::shared_ptr<LoadTaskR>> deps;
    chain.emplace_back(path);
    for (const std::string& name : GetDirectDependencies(path, source))
        if (!BreaksCycle(name, chain)) deps.push_back(LoadAsync(name, source, chain));
    chain.pop_back();

    auto task = std::make_shared<BundleTask>(LoadManager::LoadAssetBundleAsync(path, source));
    task->path = std::string(path);
    task->source = source;
    task->SetDependencies(std::move(deps));
    // Dependencies were queued by the recursion above, so they stand earlier in the list and are
    // updated before the bundle waiting for them.
    m_Taskes.push_back(task);
    return std::make_shared<LoadTaskR>(task);
}

void BundleManager::UpdateTaskes() {
    std::vector<std::shared_ptr<BundleTask>> finished;
    for (const auto& task : std::vector(m_Taskes)) {
        task->Update();
        if (task->isDone()) finished.push_back(task);
    }
    for (const auto& task : finished) {
        Remove(m_Taskes, task);
        if (task->error().empty()) m_Cache.push_back(task);
    }
}

// The task leaves the cache before its dependencies are released, so a cycle in the manifest ends
// when the lookup finds nothing. The names are read from the manifest again, which must therefore
// still list what it listed at load time.
void BundleManager::UnloadAssetBundles(std::string_view path, LoadSource source) {
    auto task = FindCache(path, source);
    if (!task) return;
    if (--task->referenceCount != 0) return;
    task->ReleaseBundleAssets();
    Remove(m_Cache, task);
    for (const std::string& name : GetDirectDependencies(path, source)) UnloadAssetBundles(name, source);
}

// Reference counts are ignored here: bundles go however many loads are outstanding.
void BundleManager::UnloadAllAssetBundles(bool unloadAsset) {
    for (const auto& task : m_Cache) {
        if (unloadAsset) task->ReleaseBundleAssets();
        else task->Destroy();
    }
    m_Cache.clear();
    for (const auto& task : m_Taskes) task->Destroy();
    m_Taskes.clear();
}
