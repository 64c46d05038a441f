#pragma once
// The quads a sprite draws as when it fills a rectangle: one for a simple
// image, up to nine for a sliced one whose corners keep their size while the
// edges and the centre stretch.
#include <vector>

#include "engine/core/Rect.h"
#include "engine/render/Sprite.h"

namespace engine {

struct SpriteQuad {
    Rect position;  // in the target's space
    Rect uv;        // texture coordinates, 0..1 over the texture
    friend bool operator==(const SpriteQuad&, const SpriteQuad&) = default;
};

class SpriteGeometry {
public:
    // The whole sprite stretched over `target`.
    static std::vector<SpriteQuad> Simple(const Sprite& sprite, Rect target);
    // Nine-slice: the border, `unitsPerPixel` target units for each texture
    // pixel, stays fixed; when the borders of one axis do not fit the target
    // they shrink in proportion. Empty slices are left out, and the centre
    // too unless `fillCenter`. Quads run bottom row first, left to right.
    // A sprite without a border draws as Simple.
    static std::vector<SpriteQuad> Sliced(const Sprite& sprite, Rect target, float unitsPerPixel = 1,
                                          bool fillCenter = true);
    // Repeats the sprite at its own size (`unitsPerPixel` target units a
    // pixel) from the target's bottom-left corner, cropping the last column
    // and row. With a border the corners stay as in Sliced, the edges repeat
    // along their length and the centre both ways. A tile count past
    // kMaxTiles makes the tiles larger instead, so a tiny sprite over a huge
    // target cannot flood the vertex stream.
    static constexpr long kMaxTiles = 16384;
    static std::vector<SpriteQuad> Tiled(const Sprite& sprite, Rect target, float unitsPerPixel = 1,
                                         bool fillCenter = true);
};

}  // namespace engine
