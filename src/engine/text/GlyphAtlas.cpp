/*
 * Rasterises glyphs on first request and packs them into shelves of one texture. Get looks the
 * glyph up by key, and on a miss renders it, finds room, copies its rows and remembers its place.
 * The shelf cursor always points at the next free pixel, and Grow leaves it alone because old
 * pixels keep their coordinates.
 */
#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

GlyphAtlas::GlyphAtlas(int initialSize)
    : texture_(std::make_shared<Texture2D>(initialSize, initialSize, TextureFormat::Alpha8)) {
    texture_->SetName("glyph atlas");
}

const GlyphAtlas::Glyph& GlyphAtlas::Get(Font& font, int face, unsigned glyph, int pixelSize,
                                         Font::Synthetic synthetic) {
    // The size takes the low 16 bits, the glyph the 32 above and the face the top 8. The synthetic
    // style is not in the key itself, so callers must fold it into the face number, as
    // FontFamily::Choose does.
    const std::uint64_t key = (std::uint64_t(face & 0xff) << 56) | (std::uint64_t{glyph} << 16) |
                              static_cast<std::uint16_t>(pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Font::Bitmap bitmap = font.Render(glyph, pixelSize, synthetic);
    Glyph g{0, 0, bitmap.width, bitmap.height, bitmap.left, bitmap.top};
    if (g.width > 0 && g.height > 0) {
        if (g.width + 2 > kMaxSize || g.height + 2 > kMaxSize)
            throw std::runtime_error("glyph of " + std::to_string(g.width) + "x" + std::to_string(g.height) +
                                     " does not fit a glyph atlas");
        // After growing, the same tests run again on the larger texture. In a 256 atlas with the
        // cursor at 250, a glyph 10 wide needs 261, so it opens a new shelf.
        for (;;) {
            if (shelfX_ + g.width + 1 > Size()) {  // next shelf
                shelfY_ += shelfHeight_ + 1;
                shelfX_ = 1;
                shelfHeight_ = 0;
            }
            if (shelfY_ + g.height + 1 <= Size() && shelfX_ + g.width + 1 <= Size()) break;
            if (Size() >= kMaxSize) throw std::runtime_error("glyph atlas full at " + std::to_string(kMaxSize));
            Grow();
        }
        g.x = shelfX_;
        g.y = shelfY_;
        shelfX_ += g.width + 1;
        shelfHeight_ = std::max(shelfHeight_, g.height);
        // Bitmap rows come top first; the atlas counts rows from the bottom.
        auto pixels = texture_->RawData();
        const int stride = Size();
        for (int row = 0; row < g.height; ++row) {
            // With y 1 and height 10, bitmap row 0 lands on atlas row 10 and row 9 on row 1.
            const int y = g.y + g.height - 1 - row;
            std::copy_n(bitmap.coverage.begin() + static_cast<std::ptrdiff_t>(row) * g.width, g.width,
                        pixels.begin() + static_cast<std::ptrdiff_t>(y) * stride + g.x);
        }
    }
    // Elements of an unordered_map stay put when it rehashes, so the returned reference outlives
    // later insertions.
    return glyphs_.emplace(key, g).first->second;
}

void GlyphAtlas::Grow() {
    const int old = Size(), size = old * 2;
    auto bigger = std::make_shared<Texture2D>(size, size, TextureFormat::Alpha8);
    bigger->SetName(texture_->Name());
    auto from = texture_->RawData();
    auto to = bigger->RawData();
    // The row length differs between the two textures, so rows are copied one by one.
    for (int y = 0; y < old; ++y)
        std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(y) * old, old,
                    to.begin() + static_cast<std::ptrdiff_t>(y) * size);
    texture_ = std::move(bigger);
}

}  // namespace engine
