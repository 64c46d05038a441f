#include "engine/render/SpriteGeometry.h"

#include <array>
#include <cmath>

namespace engine {

std::vector<SpriteQuad> SpriteGeometry::Simple(const Sprite& sprite, Rect target) {
    return {SpriteQuad{target, sprite.UvRect()}};
}

namespace {

// The four edges of one axis: outer start, inner start, inner end, outer end.
std::array<float, 4> Edges(float start, float size, float before, float after) {
    if (before + after > size && before + after > 0) {
        const float shrink = size / (before + after);
        before *= shrink;
        after *= shrink;
    }
    return {start, start + before, start + size - after, start + size};
}

// The edges of both axes and their texture coordinates, as Sliced cuts them.
struct Cuts {
    std::array<float, 4> xs, ys, us, vs;
};

Cuts Cut(const Sprite& sprite, Rect target, float unitsPerPixel) {
    const SpriteBorder& b = sprite.Border();
    const Rect uv = sprite.UvRect();
    const float texW = static_cast<float>(sprite.GetTexture()->Width());
    const float texH = static_cast<float>(sprite.GetTexture()->Height());
    // The texture side never shrinks: a squeezed corner shows its whole image smaller.
    return {Edges(target.x, target.width, b.left * unitsPerPixel, b.right * unitsPerPixel),
            Edges(target.y, target.height, b.bottom * unitsPerPixel, b.top * unitsPerPixel),
            {uv.x, uv.x + b.left / texW, uv.XMax() - b.right / texW, uv.XMax()},
            {uv.y, uv.y + b.bottom / texH, uv.YMax() - b.top / texH, uv.YMax()}};
}

// Fills `area` with tiles of `tileW` x `tileH` showing `uv`; a size of 0 is one tile across.
void Tile(std::vector<SpriteQuad>& out, Rect area, Rect uv, float tileW, float tileH) {
    if (area.width <= 0 || area.height <= 0) return;
    if (tileW <= 0) tileW = area.width;
    if (tileH <= 0) tileH = area.height;
    // A hair of slack so a target that is a whole number of tiles gets no sliver.
    auto count = [](float size, float tile) { return std::max(1L, static_cast<long>(std::ceil(size / tile - 1e-4f))); };
    while (count(area.width, tileW) * count(area.height, tileH) > SpriteGeometry::kMaxTiles) tileW *= 2, tileH *= 2;
    const long cols = count(area.width, tileW), rows = count(area.height, tileH);
    for (long r = 0; r < rows; ++r) {
        const float y0 = area.y + static_cast<float>(r) * tileH, y1 = std::min(y0 + tileH, area.YMax());
        for (long c = 0; c < cols; ++c) {
            const float x0 = area.x + static_cast<float>(c) * tileW, x1 = std::min(x0 + tileW, area.XMax());
            if (x1 <= x0 || y1 <= y0) continue;
            out.push_back({{x0, y0, x1 - x0, y1 - y0},
                           {uv.x, uv.y, uv.width * (x1 - x0) / tileW, uv.height * (y1 - y0) / tileH}});
        }
    }
}

// The nine cells of a bordered sprite; the middle column and row repeat
// every tileW / tileH units (0: stretched, one tile across).
std::vector<SpriteQuad> NineCells(const Sprite& sprite, Rect target, float unitsPerPixel, bool fillCenter,
                                  float tileW, float tileH) {
    const Cuts k = Cut(sprite, target, unitsPerPixel);
    std::vector<SpriteQuad> quads;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            const Rect area{k.xs[i], k.ys[j], k.xs[i + 1] - k.xs[i], k.ys[j + 1] - k.ys[j]};
            const Rect uv{k.us[i], k.vs[j], k.us[i + 1] - k.us[i], k.vs[j + 1] - k.vs[j]};
            Tile(quads, area, uv, i == 1 ? tileW : 0, j == 1 ? tileH : 0);
        }
    }
    return quads;
}

}  // namespace

std::vector<SpriteQuad> SpriteGeometry::Sliced(const Sprite& sprite, Rect target, float unitsPerPixel,
                                               bool fillCenter) {
    if (sprite.Border().IsZero()) return Simple(sprite, target);
    return NineCells(sprite, target, unitsPerPixel, fillCenter, 0, 0);
}

std::vector<SpriteQuad> SpriteGeometry::Tiled(const Sprite& sprite, Rect target, float unitsPerPixel,
                                              bool fillCenter) {
    const Rect& rect = sprite.GetRect();
    const SpriteBorder& b = sprite.Border();
    if (b.IsZero()) {
        std::vector<SpriteQuad> quads;
        Tile(quads, target, sprite.UvRect(), rect.width * unitsPerPixel, rect.height * unitsPerPixel);
        return quads;
    }
    return NineCells(sprite, target, unitsPerPixel, fillCenter, (rect.width - b.left - b.right) * unitsPerPixel,
                     (rect.height - b.bottom - b.top) * unitsPerPixel);
}

}  // namespace engine
