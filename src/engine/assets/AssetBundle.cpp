/*
 * Loads asset bundles from files, package stores or memory, and hands out their decoded assets.
 * FromParsed registers a bundle in a process-wide list of weak references, which lookups across
 * bundles walk; Unload or the destructor takes it off again. Within a bundle, a name is resolved
 * to an entry index, and loaded_ maps that index to its decoded asset, so repeated loads share one
 * object until it is released. The async variants queue their requests on an AssetLoader.
 */
#include "engine/assets/AssetBundle.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "engine/assets/AssetBundleCreateRequest.h"
#include "engine/assets/AssetBundleRequest.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/AssetLoader.h"
#include "engine/assets/AssetNames.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/Log.h"
#include "engine/io/Environment.h"

#include <atomic>

namespace engine {
namespace {

// The list of loaded bundles (scene lookup walks it). Guarded because
// bundles may be dropped by holders on any thread.
struct LoadedList {
    std::mutex mutex;
    std::vector<std::weak_ptr<AssetBundle>> bundles;
    // Bundles held by other statics may outlive the list at process exit.
    static inline std::atomic<bool> gone{false};
    ~LoadedList() {
        std::lock_guard lock(mutex);  // orders the last Forget before the teardown
        gone = true;
    }
};
LoadedList& Loaded() {
    static LoadedList list;
    return list;
}

void Forget(const AssetBundle* bundle) {
    if (LoadedList::gone) return;
    auto& list = Loaded();
    std::lock_guard lock(list.mutex);
    // A bundle being destroyed has already expired, so `!b` removes it; the pointer comparison is
    // for Unload, when the bundle is still alive. Other expired entries go as well.
    std::erase_if(list.bundles, [bundle](const std::weak_ptr<AssetBundle>& w) {
        auto b = w.lock();
        return !b || b.get() == bundle;
    });
}

constexpr std::string_view kInPackage = "!assets/";

std::shared_ptr<AssetBundleCreateRequest> MakeRequest(const std::string& path) {
    // For "base.apk!assets/data/ui.ab" the part after the marker, "data/ui.ab", is the path within
    // the package store; the full path is passed along too. Without a current Environment the
    // store is null. Paths without the marker are taken as they are.
    if (auto at = path.find(kInPackage); at != std::string::npos) {
        std::string relative = path.substr(at + kInPackage.size());
        const PackageStore* store = Environment::HasCurrent() ? &Environment::Current().Package() : nullptr;
        return std::make_shared<AssetBundleCreateRequest>(path, relative, store);
    }
    return std::make_shared<AssetBundleCreateRequest>(path, path, nullptr);
}

}  // namespace

AssetBundle::AssetBundle(std::string label, std::shared_ptr<const BundleFile> file) : file_(std::move(file)) {
    SetName(std::move(label));
}

AssetBundle::~AssetBundle() {
    if (file_) Forget(this);
}

std::shared_ptr<AssetBundle> AssetBundle::FromParsed(std::string label, std::shared_ptr<const BundleFile> file) {
    auto bundle = std::make_shared<AssetBundle>(std::move(label), std::move(file));
    auto& list = Loaded();
    std::lock_guard lock(list.mutex);
    // Stored as a weak reference, so being listed does not keep a bundle alive.
    list.bundles.push_back(bundle);
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    auto request = MakeRequest(path);
    return request->GetAssetBundle();  // runs the read here: nobody else has the request
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
    return LoadFromFileAsync(path, AssetLoader::Shared());
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path, AssetLoader& loader) {
    auto request = MakeRequest(path);
    loader.Enqueue(request);
    return request;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromStore(const PackageStore& store, const std::string& relativePath) {
    auto request = std::make_shared<AssetBundleCreateRequest>(relativePath, relativePath, &store);
    return request->GetAssetBundle();
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes, std::string label) {
    try {
        // `label` is copied because the handler still needs it. Only std::invalid_argument becomes
        // a logged null; other exceptions reach the caller.
        return FromParsed(label, BundleFile::Parse(std::move(bytes)));
    } catch (const std::invalid_argument& e) {
        Log::Error("AssetBundle " + label + " not loaded: " + e.what());
        return nullptr;
    }
}

// Returns owning pointers, so the caller can use the bundles after the lock is released. Unloaded
// ones are left out.
std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    auto& list = Loaded();
    std::lock_guard lock(list.mutex);
    std::vector<std::shared_ptr<AssetBundle>> out;
    for (auto& w : list.bundles)
        if (auto b = w.lock(); b && !b->IsUnloaded()) out.push_back(std::move(b));
    return out;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    if (!file_) return names;
    for (auto& e : file_->Entries()) names.push_back(e.name);
    return names;
}

bool AssetBundle::Contains(std::string_view name) const { return FindEntry(name, AssetType::Any) >= 0; }

AssetType AssetBundle::GetAssetType(std::string_view name) const {
    int entry = FindEntry(name, AssetType::Any);
    return entry < 0 ? AssetType::Any : file_->Entries()[entry].type;
}

std::vector<std::string> AssetBundle::GetDependencies() const {
    return file_ ? file_->Dependencies() : std::vector<std::string>{};
}

int AssetBundle::FindEntry(std::string_view name, AssetType type) const {
    if (!file_) return -1;
    const BundleEntry* e = file_->Find(name, type);
    // The index is the distance from the first entry, so Find has to return a pointer into
    // Entries(): the third entry gives 2. This index is the key of loaded_.
    return e ? static_cast<int>(e - file_->Entries().data()) : -1;
}

// The first asset stored for an entry wins; a second copy is dropped and the stored one returned,
// so all callers share one object.
std::shared_ptr<Asset> AssetBundle::Adopt(int entry, std::shared_ptr<Asset> asset) {
    if (auto it = loaded_.find(entry); it != loaded_.end()) return it->second;
    asset->SetBundleName(Name());
    loaded_.emplace(entry, asset);
    return asset;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view name, AssetType type) {
    int entry = FindEntry(name, type);
    if (entry < 0) return nullptr;
    if (auto it = loaded_.find(entry); it != loaded_.end()) return it->second;
    const BundleEntry& e = file_->Entries()[entry];
    // A failure is logged and not remembered, so the next call decodes again.
    try {
        return Adopt(entry, AssetDecoder::Decode(e.type, e.name, file_->Payload(e)));
    } catch (const std::exception& ex) {
        Log::Error("AssetBundle " + Name() + ": asset " + e.name + " not loaded: " + ex.what());
        return nullptr;
    }
}

// Looks in the named bundle first, then in its direct dependencies in their listed order, and only
// among bundles already loaded. The bundle name must match exactly, while asset paths ignore case.
std::shared_ptr<Asset> AssetBundle::LoadReferenced(std::string_view bundleName, std::string_view path,
                                                  AssetType type) {
    auto loaded = GetAllLoadedAssetBundles();
    auto own = std::find_if(loaded.begin(), loaded.end(), [&](const auto& b) { return b->Name() == bundleName; });
    if (own == loaded.end()) return nullptr;
    // References are exact paths, not the loose names LoadAsset accepts, so
    // that "icon.png" in one folder never picks up another folder's icon.
    auto from = [&](AssetBundle& b) -> std::shared_ptr<Asset> {
        for (const auto& e : b.file_->Entries())
            if (AssetNames::EqualsIgnoreCase(e.name, path) && AssetTypeMatches(type, e.type)) return b.LoadAsset(e.name, e.type);
        return nullptr;
    };
    if (auto asset = from(**own)) return asset;
    // A dependency is written as the bundle's path below data/; labels are the full paths loaded.
    for (const std::string& dep : (*own)->GetDependencies()) {
        // The slash makes the match begin at a folder boundary: "ui/a.ab" fits "data/ui/a.ab" but
        // not "data/gui/a.ab".
        std::string tail = "/" + AssetNames::ToLower(dep);
        for (const auto& b : loaded) {
            std::string label = AssetNames::ToLower(b->Name());
            if (label == AssetNames::ToLower(dep) || label.ends_with(tail))
                if (auto asset = from(*b)) return asset;
        }
    }
    return nullptr;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name, AssetType type) {
    return LoadAssetAsync(name, type, AssetLoader::Shared());
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name, AssetType type,
                                                                AssetLoader& loader) {
    int entry = FindEntry(name, type);
    bool decode = entry >= 0 && !loaded_.contains(entry);
    auto request = std::make_shared<AssetBundleRequest>(shared_from_this(), file_, entry, std::string(name), decode);
    // Nothing to decode: unknown names and assets already loaded finish at once.
    if (!decode)
        request->RunOrWait();
    else
        loader.Enqueue(request);
    return request;
}

// A count of 1 means loaded_ holds the only reference; with one outside holder it is 2 and the
// asset stays. The file is kept, so a released asset can be decoded again.
std::size_t AssetBundle::ReleaseUnusedAssets() {
    // use_count() is exact here: assets change hands on the main thread only.
    return std::erase_if(loaded_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

std::size_t AssetBundle::ReleaseAllUnusedAssets() {
    std::size_t released = 0;
    // Works on a copy of the list, so its lock is not held while assets are freed.
    for (auto& bundle : GetAllLoadedAssetBundles()) released += bundle->ReleaseUnusedAssets();
    return released;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (!file_) return;
    // Destroying comes before the clear, after which the bundle no longer knows its assets.
    // Without the flag, assets that others hold stay intact.
    if (unloadAllLoadedObjects)
        for (auto& [entry, asset] : loaded_) asset->DestroyAsset();
    loaded_.clear();
    // From here FindEntry answers -1, a second Unload returns at once, and the destructor does not
    // call Forget again.
    file_.reset();
    Forget(this);
}

}  // namespace engine
