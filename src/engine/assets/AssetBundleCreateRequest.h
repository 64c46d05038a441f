#pragma once
// An asynchronous bundle load: the file is read in pieces and checked on the
// loader thread. Poll Progress/IsDone (or co_await it: still running until
// done); GetAssetBundle blocks until done, running the read on the spot when
// the loader has not started it.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/assets/LoaderJob.h"

namespace engine {

class AssetBundle;
class PackageStore;

class AssetBundleCreateRequest : public LoaderJob {
public:
    // Use AssetBundle::LoadFromFileAsync. `store` is set for paths inside the
    // package ("...!assets/<relative>"), `path` then being the relative path.
    AssetBundleCreateRequest(std::string label, std::string path, const PackageStore* store);

    // The path as requested.
    const std::string& Path() const { return label_; }
    // Share of the file read so far, 1 once done. Any thread.
    float Progress() const;
    bool IsDone() const { return Finished(); }
    // The bundle (blocking completion), or nothing when the load failed; the
    // failure is logged once, naming the file and the reason. Main thread.
    std::shared_ptr<AssetBundle> GetAssetBundle();
    // Why the load failed (empty while running or on success).
    std::string Error() const;

protected:
    void Execute() override;

private:
    std::string label_;
    std::string path_;
    const PackageStore* store_;
    std::atomic<float> progress_{0};
    mutable std::mutex mutex_;
    std::shared_ptr<const class BundleFile> file_;
    std::string error_;
    std::shared_ptr<AssetBundle> bundle_;
    bool reported_ = false;
};

}  // namespace engine
