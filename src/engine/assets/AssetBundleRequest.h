#pragma once
// An asynchronous asset load from a bundle: the payload is decoded on the
// loader thread; GetAsset blocks until done (decoding on the spot when the
// loader has not started).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetType.h"
#include "engine/assets/LoaderJob.h"

namespace engine {

class AssetBundle;
class BundleFile;

class AssetBundleRequest : public LoaderJob {
public:
    // Use AssetBundle::LoadAssetAsync. `entry` is -1 when the name found
    // nothing; `decode` is false when the bundle already holds the asset.
    AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::shared_ptr<const BundleFile> file, int entry,
                       std::string name, bool decode);

    const std::string& AssetName() const { return name_; }
    // 0 until decoded, then 1. Any thread.
    float Progress() const { return Finished() ? 1.0f : 0.0f; }
    bool IsDone() const { return Finished(); }
    // The asset, or nothing (unknown name, wrong kind, bundle unloaded in the
    // meantime, or a payload that does not decode, which is logged). Main thread.
    std::shared_ptr<Asset> GetAsset();

protected:
    void Execute() override;

private:
    std::weak_ptr<AssetBundle> bundle_;
    std::shared_ptr<const BundleFile> file_;
    int entry_;
    bool decode_;
    std::string name_;
    std::mutex mutex_;
    std::shared_ptr<Asset> decoded_;
    std::string error_;
    bool taken_ = false;
    std::shared_ptr<Asset> result_;
};

}  // namespace engine
