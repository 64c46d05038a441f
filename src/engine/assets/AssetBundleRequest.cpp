/*
 * Decodes one bundle entry in Execute and hands it over in GetAsset, which registers it with the
 * bundle so that the entry keeps one object. The request shares the file's bytes but holds the
 * bundle weakly, so it can finish decoding after the bundle is gone and then yields nothing.
 */
#include "engine/assets/AssetBundleRequest.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/Log.h"

namespace engine {

AssetBundleRequest::AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::shared_ptr<const BundleFile> file,
                                       int entry, std::string name, bool decode)
    : bundle_(bundle), file_(std::move(file)), entry_(entry), decode_(decode), name_(std::move(name)) {}

void AssetBundleRequest::Execute() {
    // Leaves decoded_ and error_ both empty, which sends GetAsset to LoadAsset when decode_ is
    // false.
    if (!decode_ || entry_ < 0 || !file_) return;
    std::shared_ptr<Asset> decoded;
    std::string error;
    const BundleEntry& e = file_->Entries()[entry_];
    try {
        decoded = AssetDecoder::Decode(e.type, e.name, file_->Payload(e));
    } catch (const std::exception& ex) {
        error = ex.what();
    }
    std::lock_guard lock(mutex_);
    decoded_ = std::move(decoded);
    error_ = std::move(error);
}

std::shared_ptr<Asset> AssetBundleRequest::GetAsset() {
    RunOrWait();
    std::lock_guard lock(mutex_);
    if (taken_) return result_;
    // Set before the checks, so a first call that yields nothing fixes that answer for later
    // calls.
    taken_ = true;
    auto bundle = bundle_.lock();
    if (!bundle || bundle->IsUnloaded() || entry_ < 0 || !file_) return nullptr;
    if (!error_.empty()) {
        Log::Error("AssetBundle " + bundle->Name() + ": asset " + file_->Entries()[entry_].name +
                   " not loaded: " + error_);
        return nullptr;
    }
    // An entry already loaded (by a synchronous load meanwhile) keeps its one object.
    result_ = decoded_ ? bundle->Adopt(entry_, std::move(decoded_)) : bundle->LoadAsset(file_->Entries()[entry_].name);
    file_.reset();
    return result_;
}

}  // namespace engine
