#pragma once
// Base of everything loaded from a bundle. Assets are shared (std::shared_ptr)
// between the bundle that loaded them and every holder. When their bundle is
// unloaded together with its objects the asset is destroyed: IsDestroyed()
// turns true, Ref<Asset> handles come back empty and the payload is freed,
// although a shared_ptr keeps the (now empty) object itself alive.
#include <string>
#include <string_view>

#include "engine/assets/AssetType.h"
#include "engine/core/Object.h"

namespace engine {

class Asset : public Object {
public:
    Asset(std::string name, AssetType type);
    std::string_view TypeName() const override;

    AssetType Type() const { return type_; }
    // Name of the bundle the asset came from (empty for assets made in code).
    const std::string& BundleName() const { return bundleName_; }
    void SetBundleName(std::string name) { bundleName_ = std::move(name); }

    // Marks the asset destroyed and frees its payload. Called by
    // AssetBundle::Unload(true); safe to call twice.
    void DestroyAsset();

protected:
    // Frees the payload; the object stays valid but empty.
    virtual void ReleasePayload() {}

private:
    AssetType type_;
    std::string bundleName_;
};

}  // namespace engine
