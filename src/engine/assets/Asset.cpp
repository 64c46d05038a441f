/*
 * Names an asset on construction and destroys it at most once, marking it before its payload goes.
 */
#include "engine/assets/Asset.h"

namespace engine {

Asset::Asset(std::string name, AssetType type) : type_(type) { SetName(std::move(name)); }

std::string_view Asset::TypeName() const { return "Asset"; }

void Asset::DestroyAsset() {
    if (IsDestroyed()) return;
    MarkDestroyed();
    ReleasePayload();
}

}  // namespace engine
