/*
 * Checks the parts of a sprite before building it, and derives its world bounds and texture
 * coordinates from them on request. Create does all the checking and the constructor none, so code
 * that calls the constructor directly must keep the same rules itself.
 */
#include "engine/render/Sprite.h"

#include <sstream>
#include <stdexcept>

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, SpriteBorder border) {
    auto fail = [](auto&&... parts) {
        std::ostringstream s;
        (s << ... << parts);
        throw std::invalid_argument(s.str());
    };
    if (!texture) fail("sprite without a texture");
    const float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
    // The conditions are written as negated comparisons so that a NaN, which fails each
    // comparison, is rejected too.
    if (!(rect.width > 0 && rect.height > 0)) fail("sprite rect ", rect.width, "x", rect.height, " is empty");
    if (!(rect.x >= 0 && rect.y >= 0 && rect.XMax() <= w && rect.YMax() <= h))
        fail("sprite rect (", rect.x, ", ", rect.y, ", ", rect.width, ", ", rect.height, ") leaves the ", w, "x", h,
             " texture");
    if (!(pixelsPerUnit > 0)) fail("sprite pixels per unit ", pixelsPerUnit, " is not positive");
    if (!(border.left >= 0 && border.right >= 0 && border.bottom >= 0 && border.top >= 0))
        fail("sprite border has a negative side");
    if (border.left + border.right > rect.width || border.bottom + border.top > rect.height)
        fail("sprite border (", border.left, ", ", border.bottom, ", ", border.right, ", ", border.top,
             ") is wider than its ", rect.width, "x", rect.height, " rect");
    return std::make_shared<Sprite>(std::move(texture), rect, pivot, pixelsPerUnit, border);
}

Sprite::Sprite(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit, SpriteBorder border)
    : texture_(std::move(texture)), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit), border_(border) {}

Rect Sprite::Bounds() const {
    const Vector2 size = Size();
    // A 200x100 rect at 100 pixels per unit with a centred pivot gives {-1, -0.5, 2, 1}.
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Rect Sprite::UvRect() const {
    const float w = static_cast<float>(texture_->Width()), h = static_cast<float>(texture_->Height());
    // A 32x32 rect at (64, 0) in a 128x64 texture gives {0.5, 0, 0.25, 0.5}.
    return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

}  // namespace engine
