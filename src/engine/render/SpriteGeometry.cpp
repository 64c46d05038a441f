#include "engine/render/SpriteGeometry.h"

#include <array>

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

}  // namespace

std::vector<SpriteQuad> SpriteGeometry::Sliced(const Sprite& sprite, Rect target, float unitsPerPixel,
                                               bool fillCenter) {
    const SpriteBorder& b = sprite.Border();
    if (b.IsZero()) return Simple(sprite, target);
    const Rect uv = sprite.UvRect();
    const float texW = static_cast<float>(sprite.GetTexture()->Width());
    const float texH = static_cast<float>(sprite.GetTexture()->Height());
    const auto xs = Edges(target.x, target.width, b.left * unitsPerPixel, b.right * unitsPerPixel);
    const auto ys = Edges(target.y, target.height, b.bottom * unitsPerPixel, b.top * unitsPerPixel);
    // The texture side never shrinks: a squeezed corner shows its whole image smaller.
    const std::array<float, 4> us{uv.x, uv.x + b.left / texW, uv.XMax() - b.right / texW, uv.XMax()};
    const std::array<float, 4> vs{uv.y, uv.y + b.bottom / texH, uv.YMax() - b.top / texH, uv.YMax()};
    std::vector<SpriteQuad> quads;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            const float w = xs[i + 1] - xs[i], h = ys[j + 1] - ys[j];
            if (w <= 0 || h <= 0) continue;
            quads.push_back({{xs[i], ys[j], w, h}, {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}});
        }
    }
    return quads;
}

}  // namespace engine
