/*
 * Fills triangles by testing pixel centres against three edge functions. A quad is split into two
 * triangles; each is turned counter-clockwise, its bounding box is cut to the framebuffer and the
 * clip, and a covered centre gets a colour interpolated from the corners and multiplied by the
 * texture sample. Blend then mixes that colour into the target's bytes at once, so later draws
 * land on top of earlier ones.
 */
#include "engine/render/SoftwareRasterizer.h"

#include "engine/render/ColorBytes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

// In double: corners far off screen must not overflow the products.
double Edge(Vector2 a, Vector2 b, Vector2 p) {
    // Twice the signed area of the triangle a, b, p: positive when p lies left of the line from a
    // to b, zero when it is on it.
    return (double{b.x} - a.x) * (double{p.y} - a.y) - (double{b.y} - a.y) * (double{p.x} - a.x);
}

// With y up and counter-clockwise triangles, an edge is "top" when it runs
// right to left horizontally, and "left" when it runs downward.
bool TopLeft(Vector2 a, Vector2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return (dy == 0 && dx < 0) || dy < 0;
}

}  // namespace

SoftwareRasterizer::SoftwareRasterizer(Texture2D& target) : target_(target) {
    // Clear and Blend step four bytes per pixel, which only this format matches. The target is
    // held by reference and must outlive the rasterizer.
    if (target.Format() != TextureFormat::RGBA32)
        throw std::invalid_argument("framebuffer must be RGBA32, not " + std::string(TextureFormatName(target.Format())));
}

// Replaces the whole framebuffer, alpha included: nothing is blended and the clip rectangle is not
// consulted.
void SoftwareRasterizer::Clear(Color color) {
    auto pixels = target_.RawData();
    const std::uint8_t c[4] = {ChannelToByte(color.r), ChannelToByte(color.g), ChannelToByte(color.b), ChannelToByte(color.a)};
    for (std::size_t i = 0; i < pixels.size(); i += 4) std::copy_n(c, 4, pixels.begin() + static_cast<std::ptrdiff_t>(i));
}

void SoftwareRasterizer::DrawQuad(std::span<const QuadVertex, 4> q, const Texture2D* texture) {
    // The shared diagonal runs from 2 to 0 here and from 0 to 2 in the next triangle. In a convex
    // quad the top-left rule therefore gives a centre on the diagonal to just one of them; drawn
    // by both, a translucent quad would show a seam.
    DrawTriangle(q[0], q[1], q[2], texture);
    DrawTriangle(q[2], q[3], q[0], texture);
}

void SoftwareRasterizer::DrawQuads(std::span<const QuadVertex> vertices, const Texture2D* texture) {
    // An incomplete quad refuses the whole stream before any of it is drawn.
    if (vertices.size() % 4 != 0)
        throw std::invalid_argument("quad stream of " + std::to_string(vertices.size()) + " vertices");
    for (std::size_t i = 0; i < vertices.size(); i += 4) DrawQuad(vertices.subspan(i).first<4>(), texture);
}

void SoftwareRasterizer::DrawTriangle(const QuadVertex& a0, const QuadVertex& b0, const QuadVertex& c0,
                                      const Texture2D* texture) {
    const QuadVertex* a = &a0;
    const QuadVertex* b = &b0;
    const QuadVertex* c = &c0;
    double area = Edge(a->position, b->position, c->position);
    if (area == 0 || !std::isfinite(area)) return;  // degenerate, or a NaN or infinite corner
    // Swapping the pointers takes each corner's colour and uv along with its position.
    if (area < 0) {  // make it counter-clockwise
        std::swap(b, c);
        area = -area;
    }
    float x0 = std::min({a->position.x, b->position.x, c->position.x});
    float x1 = std::max({a->position.x, b->position.x, c->position.x});
    float y0 = std::min({a->position.y, b->position.y, c->position.y});
    float y1 = std::max({a->position.y, b->position.y, c->position.y});
    Rect bounds{0, 0, static_cast<float>(target_.Width()), static_cast<float>(target_.Height())};
    if (clip_) bounds = bounds.Intersection(*clip_);
    x0 = std::max(x0, bounds.x), y0 = std::max(y0, bounds.y);
    x1 = std::min(x1, bounds.XMax()), y1 = std::min(y1, bounds.YMax());
    const int px0 = static_cast<int>(std::floor(x0)), px1 = static_cast<int>(std::ceil(x1));
    const int py0 = static_cast<int>(std::floor(y0)), py1 = static_cast<int>(std::ceil(y1));
    // Each flag belongs to the edge opposite the corner it is named for, like the weights below.
    // Edge direction matters, so this has to follow the swap.
    const bool tlA = TopLeft(b->position, c->position), tlB = TopLeft(c->position, a->position),
               tlC = TopLeft(a->position, b->position);
    for (int y = py0; y < py1; ++y) {
        for (int x = px0; x < px1; ++x) {
            // Rounding outwards also visits pixels cut by a fractional clip edge: with a clip
            // starting at x 10.6, pixel 10 is visited but its centre, 10.5, is rejected.
            const Vector2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            if (!bounds.Contains(p)) continue;
            // The three weights add up to the area, so dividing by it gives shares that sum to 1.
            // For corners (0,0), (4,0), (0,4) the area is 16; the centre (0.5, 0.5) has weights
            // 12, 2, 2 and shares 0.75, 0.125, 0.125.
            const double wa = Edge(b->position, c->position, p);
            const double wb = Edge(c->position, a->position, p);
            const double wc = Edge(a->position, b->position, p);
            auto inside = [](double w, bool topLeft) { return w > 0 || (w == 0 && topLeft); };
            if (!inside(wa, tlA) || !inside(wb, tlB) || !inside(wc, tlC)) continue;
            const auto la = static_cast<float>(wa / area), lb = static_cast<float>(wb / area),
                       lc = static_cast<float>(wc / area);
            Color color{a->color.r * la + b->color.r * lb + c->color.r * lc,
                        a->color.g * la + b->color.g * lb + c->color.g * lc,
                        a->color.b * la + b->color.b * lb + c->color.b * lc,
                        a->color.a * la + b->color.a * lb + c->color.a * lc};
            if (texture) {
                const Vector2 uv{a->uv.x * la + b->uv.x * lb + c->uv.x * lc, a->uv.y * la + b->uv.y * lb + c->uv.y * lc};
                color = texture->Sample(uv) * color;
            }
            Blend(x, y, color);
        }
    }
}

void SoftwareRasterizer::Blend(int x, int y, Color src) {
    const float sa = std::clamp(src.a, 0.0f, 1.0f);
    if (sa <= 0) return;
    auto pixels = target_.RawData();
    std::uint8_t* d = pixels.data() + (static_cast<std::size_t>(y) * target_.Width() + x) * 4;
    const float da = d[3] / 255.0f;
    // Colours are stored unpremultiplied, hence the division by the resulting alpha in mix. Red at
    // alpha 0.5 over opaque blue gives alpha 1 and red and blue of 128 each; over a fully
    // transparent pixel the source colour stays undimmed.
    const float outA = sa + da * (1 - sa);
    auto mix = [&](float s, std::uint8_t dst) {
        return outA > 0 ? (s * sa + dst / 255.0f * da * (1 - sa)) / outA : 0.0f;
    };
    d[0] = ChannelToByte(mix(src.r, d[0]));
    d[1] = ChannelToByte(mix(src.g, d[1]));
    d[2] = ChannelToByte(mix(src.b, d[2]));
    d[3] = ChannelToByte(outA);
}

}  // namespace engine
