/*
 * Loads up to four faces, of which only the regular one is required, and picks one for a requested
 * style. Face falls back to a slot that is filled and reports which it took; Choose compares that
 * slot with the request to find what still has to be synthesised. Every fallback can end at the
 * regular slot, which the constructor checks, so Face may dereference its result.
 */
#include "engine/text/FontFamily.h"

#include <stdexcept>
#include <string>

namespace engine {

FontFamily::FontFamily(std::shared_ptr<Font> regular, std::shared_ptr<Font> bold, std::shared_ptr<Font> italic,
                       std::shared_ptr<Font> boldItalic)
    : faces_{std::move(regular), std::move(bold), std::move(italic), std::move(boldItalic)} {
    if (!faces_[Regular]) throw std::invalid_argument("font family without a regular face");
}

std::shared_ptr<FontFamily> FontFamily::LoadDejaVu(const std::filesystem::path& folder, std::string_view stem) {
    auto load = [&](std::string_view suffix, bool required) -> std::shared_ptr<Font> {
        const auto file = folder / (std::string(stem) + std::string(suffix) + ".ttf");
        std::error_code ec;
        // With an error code, exists does not throw; a path that cannot be examined counts as
        // missing.
        if (!std::filesystem::exists(file, ec)) {
            if (!required) return nullptr;
            throw std::runtime_error("built-in font " + file.string() + " not found (install fonts-dejavu-core)");
        }
        return Font::Load(file);
    };
    return std::make_shared<FontFamily>(load("", true), load("-Bold", false), load("-Oblique", false),
                                        load("-BoldOblique", false));
}

std::shared_ptr<FontFamily> FontFamily::Default() { return LoadDejaVu(kDefaultFolder, "DejaVuSans"); }

FontFamily::Choice FontFamily::Choose(bool bold, bool italic) const {
    int face = 0;
    Font& font = Face(bold, italic, &face);
    const Font::Synthetic synthetic{bold && !(face & Bold), italic && !(face & Italic)};
    // Bits 1 and 2 name the face used, 4 and 8 the synthetic styles. Bold italic with only a bold
    // face gives 1 | 8 = 9, so its slanted glyphs never share atlas entries with plain bold, 1.
    return {&font, face | (synthetic.bold ? 4 : 0) | (synthetic.italic ? 8 : 0), synthetic};
}

Font& FontFamily::Face(bool bold, bool italic, int* faceIndex) const {
    int want = (bold ? Bold : 0) | (italic ? Italic : 0);
    // Bold italic without its own face keeps the bold one before the italic.
    if (!faces_[want] && want == BoldItalic) want = faces_[Bold] ? Bold : Italic;
    if (!faces_[want]) want = Regular;
    if (faceIndex) *faceIndex = want;
    return *faces_[want];
}

}  // namespace engine
