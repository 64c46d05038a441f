#pragma once
// Sprite sheets from bundles: the sheet (a text asset, docs/formats.md) and
// the image it names beside it, from the same bundle or one it depends on
// (the packer makes the image's bundle a dependency).
#include <optional>
#include <string_view>

#include "engine/render/SpriteSheet.h"

namespace engine {

class SpriteSheetLoader {
public:
    // The sheet stored at `path` ("UI/Atlas.sheet.json", any case) in the
    // loaded bundle labelled `bundleName`. Nothing, and one error line naming
    // the sheet and the reason, when the sheet or its image cannot be had or
    // do not fit together.
    static std::optional<SpriteSheet> Load(std::string_view bundleName, std::string_view path);
};

}  // namespace engine
