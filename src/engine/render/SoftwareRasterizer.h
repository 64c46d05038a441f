#pragma once
// Draws textured, vertex-coloured quads into an RGBA32 texture that serves
// as the framebuffer (so a frame is read back or written as PNG like any
// texture). Coordinates are framebuffer pixels, y up from the bottom-left
// corner; a pixel is covered when its centre is inside a triangle, with a
// top-left rule on shared edges so neighbouring quads never both draw a
// pixel. Colour = texture sample (applied pixels, the texture's filter and
// wrap) x vertex colour, blended source-over onto what is there.
// Correct before fast: one pixel at a time, no SIMD.
#include <optional>
#include <span>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Rect.h"
#include "engine/render/QuadVertex.h"
#include "engine/render/Texture2D.h"

namespace engine {

class SoftwareRasterizer {
public:
    // `target` must be RGBA32; throws std::invalid_argument otherwise.
    explicit SoftwareRasterizer(Texture2D& target);

    void Clear(Color color);
    // Pixels outside `clip` (framebuffer pixels) are left alone; nullopt draws everywhere.
    void SetClipRect(std::optional<Rect> clip) { clip_ = clip; }

    // Four corners in order around the quad (either winding), drawn as the
    // triangles 0-1-2 and 2-3-0. Without a texture the vertex colour alone is drawn.
    void DrawQuad(std::span<const QuadVertex, 4> corners, const Texture2D* texture);
    // A whole vertex stream of quads (glyph quads, sliced sprites): 4 vertices each.
    void DrawQuads(std::span<const QuadVertex> vertices, const Texture2D* texture);

private:
    void DrawTriangle(const QuadVertex& a, const QuadVertex& b, const QuadVertex& c, const Texture2D* texture);
    void Blend(int x, int y, Color src);

    Texture2D& target_;
    std::optional<Rect> clip_;
};

}  // namespace engine
