#pragma once
// The quads a sprite draws as when it fills a rectangle: one for a simple
// image, up to nine for a sliced one whose corners keep their size while the
// edges and the centre stretch.
#include <vector>

#include "engine/core/Rect.h"
#include "engine/render/QuadVertex.h"
#include "engine/render/Sprite.h"

namespace engine {

struct SpriteQuad {
    Rect position;  // in the target's space
    Rect uv;        // texture coordinates, 0..1 over the texture
    friend bool operator==(const SpriteQuad&, const SpriteQuad&) = default;
};

// How a filled image shows part of its sprite. Origins by method:
//   Horizontal: 0 left, 1 right.   Vertical: 0 bottom, 1 top.
//   Radial90:   the corner it turns about: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
//   Radial180:  the edge whose centre it turns about: 0 bottom, 1 left, 2 top, 3 right.
//   Radial360:  the side of the centre the sweep starts from: 0 bottom, 1 right, 2 top, 3 left.
// A radial fill sweeps `amount` of its full angle from the origin, clockwise
// or not (clockwise as seen on screen, y up).
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
struct FillSettings {
    FillMethod method = FillMethod::Horizontal;
    int origin = 0;
    float amount = 1;  // 0..1
    bool clockwise = true;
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
    // The part of the simple quad that `fill` shows, as a vertex stream of
    // quads (4 corners each, white): a radial cut is not a rectangle, so a
    // quad may have two equal corners and draw as one triangle.
    static std::vector<QuadVertex> Filled(const Sprite& sprite, Rect target, const FillSettings& fill);
};

}  // namespace engine
