#pragma once
// One asset carried through loading: first its bundle (through a bundle
// handle), then the asset itself. The bundle stage fills the first 80 % of
// the progress, the asset stage the rest.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/AssetBundleRequest.h"
#include "shell/resources/LoadTask.h"
#include "shell/resources/LoadTaskR.h"

class AssetTask : public LoadTask {
public:
    static constexpr float BUNDLE_PERCENT = 0.8f;

    AssetTask(engine::AssetType type, std::string bundlePath, std::string assetName, LoadSource from,
              std::shared_ptr<LoadTaskR> bundleHandle);

    // Asset name inside the bundle; empty means the bundle's first asset.
    std::string name;
    std::shared_ptr<LoadTaskR> bundleTask;
    // Present during the asset stage.
    std::shared_ptr<engine::AssetBundleRequest> request;
    float lastUseTime = 0;  // reserved

    float progress() const override;
    std::string error() const override { return m_Error.value_or(std::string()); }
    bool isDone() const override { return m_IsDone; }
    void Update() override;
    // Drops the bundle handle (its reference stays with the bundle) and the asset.
    void Destroy() override;

    // Same bundle and source; names equal ignoring case, or either one empty.
    bool PathEquals(std::string_view otherPath, std::string_view otherName, LoadSource otherSource) const;
    void SetDone(LoadTask::Resource asset);
    // Finishes on the spot, blocking until the engine has the bundle and the asset.
    void ForceDone();

private:
    // `name`, or the bundle's first asset when it is empty.
    std::string AssetNameIn(const engine::AssetBundle& bundle) const;
    void TakeAsset(std::shared_ptr<engine::Asset> asset);
    std::string BundleMissing() const;

    std::optional<std::string> m_Error;
    bool m_IsDone = false;
};
