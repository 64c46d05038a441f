#pragma once
// The faces text draws with: regular, bold, italic and bold italic, sharing
// one glyph atlas. A style without its own face is made from the nearest
// one: bold italic from bold (slanted) or italic (thickened), either from
// the regular face.
#include <array>
#include <filesystem>
#include <memory>

#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"

namespace engine {

class FontFamily {
public:
    enum Style { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

    // Throws std::invalid_argument without a regular face.
    FontFamily(std::shared_ptr<Font> regular, std::shared_ptr<Font> bold = nullptr, std::shared_ptr<Font> italic = nullptr,
               std::shared_ptr<Font> boldItalic = nullptr);

    // DejaVu Sans from its Debian place (fonts-dejavu-core), loaded once per
    // call; throws std::runtime_error naming the missing file and the package.
    static std::shared_ptr<FontFamily> Default();
    static constexpr const char* kDefaultFolder = "/usr/share/fonts/truetype/dejavu";
    // The same from `folder`, taking the files named `<stem>.ttf`,
    // `<stem>-Bold.ttf`, `<stem>-Oblique.ttf` and `<stem>-BoldOblique.ttf`.
    static std::shared_ptr<FontFamily> LoadDejaVu(const std::filesystem::path& folder, std::string_view stem);

    // The face for a style and the index the atlas knows it by.
    Font& Face(bool bold, bool italic, int* faceIndex = nullptr) const;
    // The same with what must be synthesised because the family has no face for it.
    struct Choice {
        Font* font;
        int atlasFace;  // tells faces and synthetic styles apart in the atlas
        Font::Synthetic synthetic;
    };
    Choice Choose(bool bold, bool italic) const;
    GlyphAtlas& Atlas() { return atlas_; }

private:
    std::array<std::shared_ptr<Font>, 4> faces_;
    GlyphAtlas atlas_;
};

}  // namespace engine
