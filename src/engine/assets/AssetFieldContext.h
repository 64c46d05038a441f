#pragma once
// A field context that also hands out the assets template fields name, by
// their path below the content's assets folder ("Res/UI/Icon.png", any case).
// Field setters reach it through Resolve, so a context that builds no tree
// from a bundle (a component made by hand) simply finds nothing.
#include <memory>
#include <string_view>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetType.h"
#include "engine/core/ComponentRegistry.h"

namespace engine {

class AssetFieldContext : public FieldContext {
public:
    // The asset of kind `type` at `path`, or null when none is within reach.
    // May throw std::invalid_argument naming why it cannot be had.
    virtual std::shared_ptr<Asset> ResolveAsset(std::string_view path, AssetType type) const = 0;

    // Through `context` when it can find assets; null otherwise.
    static std::shared_ptr<Asset> Resolve(const FieldContext& context, std::string_view path, AssetType type);
};

}  // namespace engine
