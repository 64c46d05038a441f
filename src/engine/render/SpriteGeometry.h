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
};

}  // namespace engine
