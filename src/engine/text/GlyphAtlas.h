#pragma once
// The glyph bitmaps of one font family packed into an Alpha8 texture, added
// the first time a glyph is drawn at a size. Shelves fill upward from the
// bottom row; when the texture is full it is replaced by one twice as large
// with the old glyphs at the same pixels, so only texture coordinates change.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/Texture2D.h"
#include "engine/text/Font.h"

namespace engine {

class GlyphAtlas {
public:
    static constexpr int kMaxSize = 4096;
    explicit GlyphAtlas(int initialSize = 256);

    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0;  // in the atlas, bottom-left origin
        int left = 0, top = 0;                     // bitmap placement from the pen on the baseline
    };
    // `face` tells the faces of a family apart. Throws std::runtime_error
    // when the glyph no longer fits a kMaxSize atlas.
    const Glyph& Get(Font& font, int face, unsigned glyph, int pixelSize, Font::Synthetic synthetic = {});

    // The current texture; replaced when the atlas grows. Apply() it (or let
    // the generator do so) after adding glyphs.
    const std::shared_ptr<Texture2D>& Texture() const { return texture_; }
    int Size() const { return texture_->Width(); }

private:
    void Grow();

    std::shared_ptr<Texture2D> texture_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;  // a pixel of gap keeps bilinear sampling off neighbours
};

}  // namespace engine
