/*
 * Opens a font face through FreeType and provides its line metrics, glyph indices, advances and
 * rendered coverage bitmaps. The face holds one current pixel size and one glyph slot, so work at
 * a given size goes through SetSize first, and each glyph load overwrites the last. Metrics,
 * indices and advances are cached per font, while bitmaps are rendered anew on each call. Because
 * the queries change this shared state, calls on one font must not overlap.
 */
#include "engine/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <stdexcept>

namespace engine {

// Each font has its own library instance: no process-wide FreeType state,
// and faces of different fonts never share a cache.
struct Font::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<std::uint8_t> bytes;  // FreeType reads memory faces in place
    // The face goes before its library, because closing the library frees its faces too. This body
    // runs before bytes is destroyed, so the face never outlives the memory it reads. The null
    // tests cover a font that failed halfway through opening.
    ~Handles() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

std::string FreeTypeReason(FT_Error e) {
    // FreeType returns null here when it was built without its error texts.
    const char* s = FT_Error_String(e);
    return s ? s : "FreeType error " + std::to_string(e);
}

// FreeType measures in 64ths of a pixel, so 96 becomes 1.5.
float FromFixed(FT_Pos v) { return static_cast<float>(v) / 64.0f; }

}  // namespace

Font::Font(std::unique_ptr<Handles> handles, std::string name) : handles_(std::move(handles)), name_(std::move(name)) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::filesystem::path& file) {
    auto h = std::make_unique<Handles>();
    if (FT_Error e = FT_Init_FreeType(&h->library))
        throw std::runtime_error("font " + file.string() + ": " + FreeTypeReason(e));
    if (FT_Error e = FT_New_Face(h->library, file.c_str(), 0, &h->face))
        throw std::runtime_error("font " + file.string() + " not loaded: " + FreeTypeReason(e));
    return std::shared_ptr<Font>(new Font(std::move(h), file.filename().string()));
}

std::shared_ptr<Font> Font::FromMemory(std::vector<std::uint8_t> bytes, std::string name) {
    auto h = std::make_unique<Handles>();
    // The bytes must be in their final place before the face is opened, since FreeType keeps
    // pointing at them. Moving the unique_ptr later does not move the Handles.
    h->bytes = std::move(bytes);
    if (FT_Error e = FT_Init_FreeType(&h->library)) throw std::runtime_error("font " + name + ": " + FreeTypeReason(e));
    if (FT_Error e = FT_New_Memory_Face(h->library, h->bytes.data(), static_cast<FT_Long>(h->bytes.size()), 0, &h->face))
        throw std::runtime_error("font " + name + " not loaded: " + FreeTypeReason(e));
    return std::shared_ptr<Font>(new Font(std::move(h), std::move(name)));
}

void Font::SetSize(int pixelSize) {
    if (pixelSize == size_) return;
    if (FT_Error e = FT_Set_Pixel_Sizes(handles_->face, 0, static_cast<FT_UInt>(pixelSize)))
        throw std::runtime_error("font " + name_ + ": size " + std::to_string(pixelSize) + ": " + FreeTypeReason(e));
    // Recorded only on success, so asking again for a size that failed tries again instead of
    // returning early.
    size_ = pixelSize;
}

Font::LineMetrics Font::Metrics(int pixelSize) {
    if (auto it = metrics_.find(pixelSize); it != metrics_.end()) return it->second;
    SetSize(pixelSize);
    const FT_Size_Metrics& m = handles_->face->size->metrics;
    // The descender is negative below the baseline; negating it stores a depth, so -256 becomes 4
    // pixels.
    LineMetrics out{FromFixed(m.ascender), -FromFixed(m.descender), FromFixed(m.height)};
    metrics_.emplace(pixelSize, out);
    return out;
}

unsigned Font::GlyphIndex(char32_t cp) {
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
    // Index 0 means the face has no glyph for the character, and that answer is cached as well.
    unsigned index = FT_Get_Char_Index(handles_->face, cp);
    glyphs_.emplace(cp, index);
    return index;
}

float Font::Advance(unsigned glyph, int pixelSize, Synthetic synthetic) {
    // Packs glyph, bold and size into one number: glyph 5, bold, at size 20 gives 655360 + 65536 +
    // 20 = 720916. Sizes need to fit 16 bits to stay distinct. Italic is left out because the
    // slant is not applied here.
    const std::uint64_t key = (std::uint64_t{glyph} << 17) | (std::uint64_t{synthetic.bold} << 16) |
                              static_cast<std::uint16_t>(pixelSize);
    if (auto it = advances_.find(key); it != advances_.end()) return it->second;
    SetSize(pixelSize);
    float advance = 0;
    if (FT_Load_Glyph(handles_->face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
        // Emboldening widens the slot's advance, so it has to happen before the advance is read. A
        // glyph that fails to load is cached with advance 0.
        if (synthetic.bold) FT_GlyphSlot_Embolden(handles_->face->glyph);
        advance = FromFixed(handles_->face->glyph->advance.x);
    }
    advances_.emplace(key, advance);
    return advance;
}

Font::Bitmap Font::Render(unsigned glyph, int pixelSize, Synthetic synthetic) {
    SetSize(pixelSize);
    Bitmap out;
    if (FT_Load_Glyph(handles_->face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return out;
    const FT_GlyphSlot slot = handles_->face->glyph;
    // Both effects reshape the outline, so they must come before rendering turns it into pixels.
    if (synthetic.italic) FT_GlyphSlot_Oblique(slot);
    if (synthetic.bold) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_Bitmap& b = slot->bitmap;
    out.width = static_cast<int>(b.width);
    out.height = static_cast<int>(b.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.coverage.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int row = 0; row < out.height; ++row) {
        // Pitch is the byte step between rows and may exceed the width, so rows are copied one by
        // one into a packed buffer. With width 5 and pitch 8, row 2 is read from byte 16 and
        // written at 10.
        const unsigned char* src = b.buffer + static_cast<std::ptrdiff_t>(row) * b.pitch;
        std::copy(src, src + out.width, out.coverage.begin() + static_cast<std::ptrdiff_t>(row) * out.width);
    }
    return out;
}

}  // namespace engine
