#pragma once
// A loaded bundle file: its asset table, the bytes behind it and the assets
// loaded from it so far.
//
// Loading: LoadFromFile reads at once; LoadFromFileAsync reads and checks the
// file on the loader thread and returns a request to poll or await. A path is
// a plain file path, or "<application data path>!assets/<relative path>" for a
// file inside the installed package, read through the current Environment's
// PackageStore (so a package that is a single archive works the same way).
// A missing, truncated or damaged file yields nothing and one error line naming
// the file and the reason.
//
// Assets: LoadAsset returns the same object for the same entry until the
// bundle is unloaded. Unload(false) frees the bundle's bytes and keeps loaded
// assets alive for their holders; Unload(true) also destroys every asset
// loaded from it (IsDestroyed() true, payload freed, Ref<> handles empty).
//
// Threads: all members are for the main thread; requests do their heavy work
// on the loader thread.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetType.h"
#include "engine/core/Object.h"

namespace engine {

class AssetBundleCreateRequest;
class AssetBundleRequest;
class AssetLoader;
class BundleFile;
class PackageStore;

class AssetBundle : public Object, public std::enable_shared_from_this<AssetBundle> {
public:
    // Use the loaders below (or FromParsed), which also list the bundle among
    // the loaded ones; `label` names it in log lines and becomes its Name().
    AssetBundle(std::string label, std::shared_ptr<const BundleFile> file);
    static std::shared_ptr<AssetBundle> FromParsed(std::string label, std::shared_ptr<const BundleFile> file);
    ~AssetBundle() override;
    std::string_view TypeName() const override { return "AssetBundle"; }

    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path, AssetLoader& loader);
    // A file of a package store by its relative path.
    static std::shared_ptr<AssetBundle> LoadFromStore(const PackageStore& store, const std::string& relativePath);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<std::uint8_t> bytes, std::string label);
    // Every bundle loaded and not yet unloaded, in load order.
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();

    // Asset names as stored (the packer stores lower-case relative paths),
    // in table order; empty once unloaded.
    std::vector<std::string> GetAllAssetNames() const;
    // Names match ignoring case: the full stored name, its last path segment,
    // or that segment without its extension ("Loading" finds
    // "res/ui/loading.prefab").
    bool Contains(std::string_view name) const;
    // Kind of the entry a name finds; Any when it finds none.
    AssetType GetAssetType(std::string_view name) const;
    // Bundles this one was built against, as the packer wrote them.
    std::vector<std::string> GetDependencies() const;

    // Nothing when the name is unknown, the kind does not match, the bundle is
    // unloaded, or the payload does not decode (logged with bundle, asset and
    // reason).
    std::shared_ptr<Asset> LoadAsset(std::string_view name, AssetType type = AssetType::Any);
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        return std::dynamic_pointer_cast<T>(LoadAsset(name, T::kType));
    }
    // An asset that a template or scene of the bundle labelled `bundleName`
    // names by its full stored name (any case, "Res/UI/Icon.png"): from that
    // bundle, else from the loaded bundles it was built against. Null when
    // none of them holds it (or it does not decode, which LoadAsset logs).
    static std::shared_ptr<Asset> LoadReferenced(std::string_view bundleName, std::string_view path, AssetType type);

    // Decodes on the loader thread; the request yields what LoadAsset would.
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name, AssetType type = AssetType::Any);
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name, AssetType type, AssetLoader& loader);

    void Unload(bool unloadAllLoadedObjects);
    bool IsUnloaded() const { return file_ == nullptr; }
    // Assets loaded from the bundle and still held by it.
    std::size_t LoadedAssetCount() const { return loaded_.size(); }

    // Lets go of the loaded assets nobody but this bundle holds any more, so
    // their payloads are freed; a later LoadAsset decodes them afresh. Assets
    // still held elsewhere (a component, a script, a load handle) are kept.
    // Returns how many were released.
    std::size_t ReleaseUnusedAssets();
    // The same over every loaded bundle.
    static std::size_t ReleaseAllUnusedAssets();

private:
    friend class AssetBundleRequest;
    // Index of the entry a name finds, or -1.
    int FindEntry(std::string_view name, AssetType type) const;
    // Registers a decoded asset, or returns the one already loaded for the entry.
    std::shared_ptr<Asset> Adopt(int entry, std::shared_ptr<Asset> asset);

    std::shared_ptr<const BundleFile> file_;
    std::map<int, std::shared_ptr<Asset>> loaded_;
};

}  // namespace engine
