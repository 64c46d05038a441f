/*
 * Cuts a sprite into quads that cover a target rectangle. Simple gives one stretched quad; Sliced
 * and Tiled share NineCells, which cuts both axes at the borders and hands each cell to Tile,
 * differing only in the tile size for the middle. Filled works apart from these: it ignores the
 * border, clips the target to the filled part and returns vertices in groups of four, the layout
 * SoftwareRasterizer::DrawQuads takes. Target and texture coordinates are computed side by side,
 * so a change to one usually needs its match in the other.
 */
#include "engine/render/SpriteGeometry.h"

#include <array>
#include <cmath>

namespace engine {

// Stretches the whole sprite over the target; a border, if there is one, is stretched with it.
std::vector<SpriteQuad> SpriteGeometry::Simple(const Sprite& sprite, Rect target) {
    return {SpriteQuad{target, sprite.UvRect()}};
}

namespace {

// The four edges of one axis: outer start, inner start, inner end, outer end.
std::array<float, 4> Edges(float start, float size, float before, float after) {
    // Borders that do not fit are scaled down together and keep their proportion. Borders 20 and
    // 40 in a size of 30 shrink by 0.5 to 10 and 20, which makes the two inner edges meet and
    // leaves the middle empty. The second test keeps the division away from a zero sum.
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

// Target edges are in the target's units, so border pixels are multiplied by unitsPerPixel;
// texture edges are fractions, so the same pixels are divided by the texture's size. Both lists
// use the same order, which lets NineCells index them alike.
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
            // Positions come from the index rather than from a running sum, so rounding does not
            // build up along a row. The last tile is cut at the area's edge.
            const float x0 = area.x + static_cast<float>(c) * tileW, x1 = std::min(x0 + tileW, area.XMax());
            if (x1 <= x0 || y1 <= y0) continue;
            // A cut tile shows only the matching part of the image. With tiles 32 wide over a
            // width of 100, the fourth starts at 96, is 4 wide and shows 4/32 of the uv width.
            out.push_back({{x0, y0, x1 - x0, y1 - y0},
                           {uv.x, uv.y, uv.width * (x1 - x0) / tileW, uv.height * (y1 - y0) / tileH}});
        }
    }
}

// The nine cells of a bordered sprite; the middle column and row repeat
// every tileW / tileH units (0: stretched, one tile across).
std::vector<SpriteQuad> NineCells(const Sprite& sprite, Rect target, float unitsPerPixel, bool fillCenter,
                                  float tileW, float tileH) {
    // Four edges per axis bound three cells. Cells are emitted from the bottom row up, left to
    // right; those without width or height add no quad, so a sprite with borders on some sides
    // only yields fewer than nine.
    const Cuts k = Cut(sprite, target, unitsPerPixel);
    std::vector<SpriteQuad> quads;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            const Rect area{k.xs[i], k.ys[j], k.xs[i + 1] - k.xs[i], k.ys[j + 1] - k.ys[j]};
            const Rect uv{k.us[i], k.vs[j], k.us[i + 1] - k.us[i], k.vs[j + 1] - k.vs[j]};
            // Only the middle column repeats across and only the middle row repeats upwards.
            // Corners get 0 for both and so remain a single tile.
            Tile(quads, area, uv, i == 1 ? tileW : 0, j == 1 ? tileH : 0);
        }
    }
    return quads;
}

}  // namespace

std::vector<SpriteQuad> SpriteGeometry::Sliced(const Sprite& sprite, Rect target, float unitsPerPixel,
                                               bool fillCenter) {
    // Without a border there is no middle to leave out, so fillCenter has no effect here.
    if (sprite.Border().IsZero()) return Simple(sprite, target);
    return NineCells(sprite, target, unitsPerPixel, fillCenter, 0, 0);
}

std::vector<SpriteQuad> SpriteGeometry::Tiled(const Sprite& sprite, Rect target, float unitsPerPixel,
                                              bool fillCenter) {
    const Rect& rect = sprite.GetRect();
    const SpriteBorder& b = sprite.Border();
    if (b.IsZero()) {
        std::vector<SpriteQuad> quads;
        // With no border the entire rect is the repeating tile, and fillCenter is not consulted.
        Tile(quads, target, sprite.UvRect(), rect.width * unitsPerPixel, rect.height * unitsPerPixel);
        return quads;
    }
    // The repeating part is what the borders leave over: a 32 pixel rect with borders of 8 on both
    // sides repeats its middle 16 pixels. Borders that use up the whole rect give 0, which Tile
    // takes as one tile across.
    return NineCells(sprite, target, unitsPerPixel, fillCenter, (rect.width - b.left - b.right) * unitsPerPixel,
                     (rect.height - b.bottom - b.top) * unitsPerPixel);
}

namespace {

constexpr float kPi = 3.14159265358979f;

// Counter-clockwise from the x axis with y up: 0 points right, 90 up, -90 down.
Vector2 Direction(float degrees) { return {std::cos(degrees * kPi / 180), std::sin(degrees * kPi / 180)}; }

// Keeps the part of a convex polygon on the left of the line through `at` along `dir`.
std::vector<Vector2> ClipLeft(const std::vector<Vector2>& poly, Vector2 at, Vector2 dir) {
    auto side = [&](Vector2 p) { return dir.x * (p.y - at.y) - dir.y * (p.x - at.x); };
    std::vector<Vector2> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vector2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const float sa = side(a), sb = side(b);
        if (sa >= 0) out.push_back(a);
        // An edge that crosses the line gets a point where the side value reaches zero: with 3 at
        // a and -1 at b that is 3/4 of the way. The signs differ here, so the divisor is not zero.
        // A corner lying exactly on the line may come out twice, which adds only a triangle
        // without area.
        if ((sa >= 0) != (sb >= 0)) out.push_back(a + (b - a) * (sa / (sa - sb)));
    }
    return out;
}

// The rectangle's part inside the counter-clockwise wedge from `start` over
// `sweep` degrees (0..180) about `centre`: two half-planes.
std::vector<Vector2> Wedge(Rect r, Vector2 centre, float start, float sweep) {
    std::vector<Vector2> poly{{r.x, r.y}, {r.XMax(), r.y}, {r.XMax(), r.YMax()}, {r.x, r.YMax()}};
    poly = ClipLeft(poly, centre, Direction(start));
    const Vector2 end = Direction(start + sweep);
    // Reversing the end direction turns "left of" into "right of", so this keeps what lies
    // clockwise of the end ray. Two half-planes cannot describe more than half a turn, which is
    // why the sweep is limited to 180.
    return ClipLeft(poly, centre, {-end.x, -end.y});
}

}  // namespace

std::vector<QuadVertex> SpriteGeometry::Filled(const Sprite& sprite, Rect target, const FillSettings& fill) {
    // A NaN or infinite amount counts as 0, so such input draws nothing.
    const float amount = std::clamp(std::isfinite(fill.amount) ? fill.amount : 0.0f, 0.0f, 1.0f);
    // Wraps any origin into 0..3, negative ones included: -1 becomes 3 and 5 becomes 1. The arrays
    // below are indexed with it unchecked.
    const int origin = ((fill.origin % 4) + 4) % 4;
    const Rect uv = sprite.UvRect();
    std::vector<std::vector<Vector2>> parts;
    const Vector2 centre = target.Center();
    switch (fill.method) {
        case FillMethod::Horizontal: {
            const float w = target.width * amount;
            // An even origin grows from the left, an odd one from the right.
            Rect r = (origin % 2 == 0) ? Rect{target.x, target.y, w, target.height}
                                       : Rect{target.XMax() - w, target.y, w, target.height};
            parts.push_back({{r.x, r.y}, {r.XMax(), r.y}, {r.XMax(), r.YMax()}, {r.x, r.YMax()}});
            break;
        }
        case FillMethod::Vertical: {
            const float h = target.height * amount;
            // An even origin grows from the bottom, an odd one from the top.
            Rect r = (origin % 2 == 0) ? Rect{target.x, target.y, target.width, h}
                                       : Rect{target.x, target.YMax() - h, target.width, h};
            parts.push_back({{r.x, r.y}, {r.XMax(), r.y}, {r.XMax(), r.YMax()}, {r.x, r.YMax()}});
            break;
        }
        case FillMethod::Radial90:
        case FillMethod::Radial180:
        case FillMethod::Radial360: {
            Vector2 pivot;
            float low;  // the counter-clockwise-most start of the full sweep
            float full;
            if (fill.method == FillMethod::Radial90) {
                const Vector2 corners[4] = {{target.x, target.y}, {target.x, target.YMax()},
                                            {target.XMax(), target.YMax()}, {target.XMax(), target.y}};
                pivot = corners[origin];
                // Each angle is paired with the corner at the same index so that the quarter turn
                // from it faces into the target: the bottom-left corner covers 0 to 90, the
                // top-right one 180 to 270. Reordering one array means reordering the other.
                low = std::array<float, 4>{0, -90, 180, 90}[static_cast<std::size_t>(origin)];
                full = 90;
            } else if (fill.method == FillMethod::Radial180) {
                const Vector2 edges[4] = {{centre.x, target.y}, {target.x, centre.y}, {centre.x, target.YMax()},
                                          {target.XMax(), centre.y}};
                pivot = edges[origin];
                // The same pairing for side midpoints: the bottom one covers 0 to 180, the left
                // one -90 to 90.
                low = std::array<float, 4>{0, -90, 180, 90}[static_cast<std::size_t>(origin)];
                full = 180;
            } else {
                pivot = centre;
                low = std::array<float, 4>{-90, 0, 90, 180}[static_cast<std::size_t>(origin)];
                full = 360;
            }
            // Radial360 starts at its origin side either way; the others start
            // at the far end of their range when turning clockwise.
            const float sweep = full * amount;
            float start;
            // Half of a Radial90 from the bottom-left corner sweeps 45 degrees: 0 to 45
            // counter-clockwise, 45 to 90 clockwise.
            if (fill.method == FillMethod::Radial360) start = fill.clockwise ? low - sweep : low;
            else start = fill.clockwise ? low + full - sweep : low;
            // Splits the sweep into pieces Wedge can handle: 270 degrees become 180 and 90.
            for (float done = 0; done < sweep; done += 180) {
                const float part = std::min(180.0f, sweep - done);
                parts.push_back(Wedge(target, pivot, start + done, part));
            }
            break;
        }
    }
    std::vector<QuadVertex> out;
    auto vertex = [&](Vector2 p) {
        // Texture coordinates follow the position in the full target, so a partial fill uncovers
        // the image instead of squeezing it. A side of zero length would divide by zero and uses
        // 0.
        const float u = target.width > 0 ? (p.x - target.x) / target.width : 0;
        const float v = target.height > 0 ? (p.y - target.y) / target.height : 0;
        return QuadVertex{p, {uv.x + u * uv.width, uv.y + v * uv.height}, Color::White()};
    };
    for (const auto& poly : parts) {
        // A fan of the convex polygon, two triangles a quad.
        for (std::size_t i = 1; i + 1 < poly.size(); i += 2) {
            // When no corner is left for the second triangle the last one is repeated, giving it
            // no area. Five corners make the quads 0 1 2 3 and 0 3 4 4; fewer than three make
            // none.
            const Vector2 last = i + 2 < poly.size() ? poly[i + 2] : poly[i + 1];
            for (Vector2 p : {poly[0], poly[i], poly[i + 1], last}) out.push_back(vertex(p));
        }
    }
    // The straight fills add a rectangle even at amount 0; this drops such empty shapes.
    if (amount <= 0 || target.width <= 0 || target.height <= 0) out.clear();
    return out;
}

}  // namespace engine
