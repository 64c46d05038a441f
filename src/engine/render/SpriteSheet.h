#pragma once
// Named sprites inside one texture, read from a sheet file that sits beside
// the image (docs/formats.md, "Sprite sheets"):
//   {"texture": "Atlas.png", "pixelsPerUnit": 100,
//    "sprites": [{"name": "button", "rect": [0, 0, 64, 32], "pivot": [0.5, 0.5], "border": [8, 8, 8, 8]}]}
// Rects count y from the image's top row, as image editors show it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Sprite.h"

namespace engine {

class SpriteSheet {
public:
    // Throws std::invalid_argument with the JSON path of the fault
    // ("$.sprites[2].rect: ..."); the caller adds the file's name.
    static SpriteSheet Parse(std::string_view json, std::shared_ptr<Texture2D> texture);
    // The image file the sheet names: a bare file name in the sheet's folder.
    // Readable without a texture, so a loader knows what to load first.
    static std::string TextureFileOf(std::string_view json);

    const std::string& TextureFile() const { return textureFile_; }
    const std::vector<std::shared_ptr<Sprite>>& Sprites() const { return sprites_; }
    // By exact name; null when the sheet has no such sprite.
    std::shared_ptr<Sprite> Find(std::string_view name) const;

private:
    std::string textureFile_;
    std::vector<std::shared_ptr<Sprite>> sprites_;
};

}  // namespace engine
