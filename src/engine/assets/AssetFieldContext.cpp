/*
 * Looks up an asset through a field context, giving null when the context is no AssetFieldContext.
 */
#include "engine/assets/AssetFieldContext.h"

namespace engine {

std::shared_ptr<Asset> AssetFieldContext::Resolve(const FieldContext& context, std::string_view path, AssetType type) {
    const auto* assets = dynamic_cast<const AssetFieldContext*>(&context);
    return assets ? assets->ResolveAsset(path, type) : nullptr;
}

}  // namespace engine
