/*
 * Loads one asset out of a bundle in two stages: wait for the bundle handle, then run an asset
 * request on the bundle. Update moves through the stages without blocking, while ForceDone
 * completes whichever stage is current in one call. Failures also end the task as done, with
 * m_Error set and no resource, so callers must check the resource and not just isDone().
 */
#include "shell/resources/AssetTask.h"

#include "engine/core/Log.h"
#include "shell/resources/BundleTask.h"
#include "shell/resources/PathText.h"

AssetTask::AssetTask(engine::AssetType type, std::string bundlePath, std::string assetName, LoadSource from,
                     std::shared_ptr<LoadTaskR> bundleHandle)
    : name(std::move(assetName)), bundleTask(std::move(bundleHandle)) {
    resourceType = type;
    path = std::move(bundlePath);
    source = from;
}

bool AssetTask::PathEquals(std::string_view otherPath, std::string_view otherName, LoadSource otherSource) const {
    if (!LoadTask::PathEquals(otherPath, otherSource)) return false;
    // An empty name on either side matches any name, so a request without a name can share a
    // running task on the same bundle.
    return name.empty() || otherName.empty() || pathtext::EqualsIgnoreCase(name, otherName);
}

float AssetTask::progress() const {
    if (m_IsDone) return 1.0f;
    // The bundle fills the range up to BUNDLE_PERCENT and the request the rest: a half-done
    // request reports the midpoint between BUNDLE_PERCENT and 1.
    if (request) return BUNDLE_PERCENT + (1.0f - BUNDLE_PERCENT) * request->Progress();
    if (bundleTask) return BUNDLE_PERCENT * bundleTask->progress();
    return 0.0f;
}

std::string AssetTask::AssetNameIn(const engine::AssetBundle& bundle) const {
    // Without a name the first asset the bundle lists is used. An empty return means there is
    // none, and both callers then record a missing asset.
    if (!name.empty()) return name;
    auto names = bundle.GetAllAssetNames();
    if (names.empty()) {
        engine::Log::Warning("AssetTask: bundle " + path + " holds no assets");
        return {};
    }
    return names.front();
}

void AssetTask::TakeAsset(std::shared_ptr<engine::Asset> asset) {
    resource = std::move(asset);
    if (!resource) m_Error = "asset " + name + " not exist!";
}

std::string AssetTask::BundleMissing() const {
    return "bundle not exist! " + std::to_string(bundleTask ? bundleTask->taskID : 0);
}

void AssetTask::Update() {
    if (m_IsDone) return;
    if (request) {
        if (!request->IsDone()) return;
        auto asset = request->GetAsset();
        request.reset();
        TakeAsset(std::move(asset));
        m_IsDone = true;
        return;
    }
    // Each call handles one stage at most: the call that starts the request returns without
    // polling it, so a successful load takes at least two updates.
    if (!bundleTask || !bundleTask->isDone()) return;
    // The cast gives null both for a failed bundle load and for a resource that is not a bundle.
    auto bundle = std::dynamic_pointer_cast<engine::AssetBundle>(bundleTask->resource());
    if (!bundle) {
        m_Error = BundleMissing();
        m_IsDone = true;
        return;
    }
    std::string assetName = AssetNameIn(*bundle);
    if (assetName.empty()) {
        TakeAsset(nullptr);
        m_IsDone = true;
        return;
    }
    request = bundle->LoadAssetAsync(assetName, resourceType);
}

void AssetTask::ForceDone() {
    if (m_IsDone) return;
    if (request) {
        // IsDone() is not consulted here; the asset is asked for directly.
        auto asset = request->GetAsset();
        request.reset();
        TakeAsset(std::move(asset));
    } else {
        // The handle's task must be a BundleTask, since the bundle itself has to be forced to
        // finish before an asset can be read from it synchronously.
        auto bundleLoad = bundleTask ? std::dynamic_pointer_cast<BundleTask>(bundleTask->task) : nullptr;
        if (!bundleLoad) {
            m_Error = "assettask state error! " + std::to_string(bundleTask ? bundleTask->taskID : 0);
        } else {
            bundleLoad->ForceDone();
            if (auto bundle = bundleLoad->bundle()) {
                std::string assetName = AssetNameIn(*bundle);
                TakeAsset(assetName.empty() ? nullptr : bundle->LoadAsset(assetName, resourceType));
            } else {
                m_Error = BundleMissing();
            }
        }
        // Released last, because the error texts above read the handle's taskID.
        bundleTask.reset();
    }
    m_IsDone = true;
}

void AssetTask::SetDone(LoadTask::Resource asset) {
    // Bypasses TakeAsset, so a null asset given here sets no error.
    resource = std::move(asset);
    m_IsDone = true;
}

void AssetTask::Destroy() {
    // The bundle handle is let go before the base class cleans up.
    bundleTask.reset();
    LoadTask::Destroy();
}
