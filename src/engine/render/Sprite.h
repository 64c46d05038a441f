#pragma once
// A region of a texture drawn as one image: its rectangle in texture pixels,
// the pivot it is placed by, a nine-slice border and its pixels per unit.
// Sprites share their texture; several sprites name regions of one atlas.
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Rect.h"
#include "engine/render/Texture2D.h"

namespace engine {

// Widths of the fixed edges of a sliced sprite, in texture pixels.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
    friend bool operator==(const SpriteBorder&, const SpriteBorder&) = default;
};

class Sprite : public Object {
public:
    // `rect` in texture pixels (origin bottom-left); `pivot` as a fraction of
    // the rect (0.5, 0.5 is its centre). Throws std::invalid_argument when
    // there is no texture, the rect is empty or leaves the texture, the
    // pixels per unit are not positive, or the border does not fit the rect.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100,
                                          SpriteBorder border = {});
    Sprite(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit, SpriteBorder border);
    std::string_view TypeName() const override { return "Sprite"; }

    const std::shared_ptr<Texture2D>& GetTexture() const { return texture_; }
    const Rect& GetRect() const { return rect_; }
    Vector2 Pivot() const { return pivot_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    const SpriteBorder& Border() const { return border_; }

    // Size in world units, and the bounds around the pivot (the pivot at 0, 0).
    Vector2 Size() const { return {rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_}; }
    Rect Bounds() const;
    // The rect as texture coordinates (0..1 over the texture).
    Rect UvRect() const;

private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
    SpriteBorder border_;
};

}  // namespace engine
