#pragma once
// Lays text out in a box with a font family: one quad per character (in
// character order, so effects can find a character's vertices), lines
// wrapped at spaces and between wide (CJK) characters, aligned by a
// TextAnchor, with rich-text runs in their own face, colour and size.
// Coordinates are the box's own, y up; the box's top edge is its YMax.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Rect.h"
#include "engine/render/QuadVertex.h"
#include "engine/text/FontFamily.h"
#include "engine/text/TextAnchor.h"

namespace engine {

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
    std::shared_ptr<FontFamily> font;  // null: the built-in default
    int fontSize = 14;                 // pixels, 1..kMaxFontSize
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color color = Color::White();
    bool richText = true;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    Rect box;
    // Inline images: a placeholder "[#name]" whose name this answers draws
    // as an image of that size, in ems of its run's font size ({1, 1} is a
    // square as high as the text), standing on the baseline. Unanswered
    // placeholders stay text.
    std::function<std::optional<Vector2>(std::string_view name)> inlineImage;
    // Best fit: fontSize is ignored and the largest size in min..max whose
    // lines all fit the box (and, without wrapping, its width) is taken; the
    // smallest when none fits. Runs with their own <size> keep it.
    bool bestFit = false;
    int bestFitMinSize = 10;
    int bestFitMaxSize = 40;
};

// Where an inline image goes: its placeholder's first character (the
// others of the placeholder advance nothing) and its rectangle in the box.
struct TextImage {
    int character = 0;
    std::string name;
    Rect rect;
};

// Glyph quads draw like any other quads.
using GlyphVertex = QuadVertex;

struct TextCharacter {
    Vector2 cursor;  // pen position on the baseline where the character starts
    float advance = 0;
    int line = 0;
};

struct TextLine {
    int start = 0;    // first character
    int end = 0;      // one past the last, the line feed included
    float top = 0;    // y of the line's top edge
    float height = 0; // to the next line's top
    float width = 0;  // without trailing spaces
    bool lineFeed = false;  // ended by a line feed rather than by wrapping
};

struct TextLayout {
    // Four per character of a visible line: top-left, top-right,
    // bottom-right, bottom-left. Spaces, line feeds and characters the font
    // has no bitmap for get an empty quad at their pen position.
    std::vector<GlyphVertex> vertices;
    std::vector<TextCharacter> characters;  // every character, visible or not
    std::vector<TextLine> lines;            // every line after wrapping
    std::vector<TextImage> images;          // the inline images of the visible lines
    int visibleLines = 0;                   // the lines that fit the box (all of them when overflowing)
    std::shared_ptr<Texture2D> atlas;       // what the UVs point into, applied
    float preferredWidth = 0;               // the widest line
    float preferredHeight = 0;              // all the lines
    int fontSize = 0;                       // the size laid out at (the best fit's choice)

    int LineCount() const { return static_cast<int>(lines.size()); }
    // The caret index nearest to `point`: the character whose left half
    // holds it, or the end of the line it is on; above the first line counts
    // as the first line, below the last visible line as that line.
    int CharacterIndexAt(Vector2 point) const;
};

class TextGenerator {
public:
    // Sizes past this (in settings or <size=N>) draw at it, so one glyph
    // never outgrows the glyph atlas.
    static constexpr int kMaxFontSize = 512;

    // Text is UTF-8; with richText its markup is read (engine/text/RichMarkup.h)
    // and character indices count the visible text's code points. Throws
    // std::runtime_error when no font is set and the built-in one is missing.
    TextLayout Populate(std::string_view text, const TextSettings& settings);

    // The built-in family, loaded on first use and kept by this generator.
    const std::shared_ptr<FontFamily>& DefaultFont();

private:
    // `place` false stops after the lines are measured: no pen positions, no quads, no atlas.
    TextLayout Lay(std::string_view text, const TextSettings& settings, bool place);

    std::shared_ptr<FontFamily> default_;
};

}  // namespace engine
