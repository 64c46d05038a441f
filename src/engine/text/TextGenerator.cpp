/*
 * Lays out text in stages: characters with style and advance, greedy line breaking, line sizes,
 * block position, then pen positions and quads. Populate runs Lay once, or for best fit runs it
 * repeatedly in measuring mode and a last time to place. All stages index the same list of
 * characters, one per code point, and lines are consecutive ranges of it. Quads get their texture
 * coordinates at the very end, when the atlas has its final size.
 */
#include "engine/text/TextGenerator.h"

#include <algorithm>
#include <cmath>

#include "engine/text/RichMarkup.h"
#include "engine/text/Utf8.h"

namespace engine {

namespace {

bool IsSpace(char32_t cp) { return cp == U' ' || cp == U'\t' || cp == U'\u3000'; }

// One visible character with all that breaking and drawing need. The characters of an inline image
// stay in the list, so indices still match the visible text.
struct Styled {
    char32_t cp;
    Font* font;
    int face;
    Font::Synthetic synthetic;
    unsigned glyph;
    int size;
    Color color;
    float advance;
    int image = -1;      // the first character of a placeholder: its index in `names`
    bool inside = false; // the rest of a placeholder: no glyph, no advance, no break before it
    bool imageEnd = false;
    Vector2 imageSize{};
};

bool IsNameChar(char32_t cp) {
    return (cp >= U'0' && cp <= U'9') || (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') || cp == U'-' ||
           cp == U'_';
}

// Marks the placeholders "[#name]" the resolver answers; returns their names by image index.
std::vector<std::string> MarkImages(std::vector<Styled>& chars, const TextSettings& settings) {
    std::vector<std::string> names;
    if (!settings.inlineImage) return names;
    const std::size_t n = chars.size();
    for (std::size_t s = 0; s + 3 < n; ++s) {  // "[#x]" at the shortest
        if (chars[s].cp != U'[' || chars[s + 1].cp != U'#') continue;
        std::size_t e = s + 2;
        // The name stops at 64 characters; a longer one is then not followed by ']' and the
        // placeholder stays text.
        std::string name;
        while (e < n && IsNameChar(chars[e].cp) && name.size() < 64) name += static_cast<char>(chars[e++].cp);
        if (e >= n || chars[e].cp != U']' || name.empty()) continue;
        const std::optional<Vector2> em = settings.inlineImage(name);
        // Written as a negated >= so that NaN is refused along with negative sizes.
        if (!em || !(em->x >= 0) || !(em->y >= 0)) continue;
        Styled& first = chars[s];
        // The size of the '[' decides for the whole placeholder: {1.5, 1} at size 20 gives 30 by
        // 20 pixels.
        first.imageSize = {em->x * static_cast<float>(first.size), em->y * static_cast<float>(first.size)};
        first.advance = first.imageSize.x;
        first.image = static_cast<int>(names.size());
        // The first character carries the image's full advance, so the rest must add nothing to
        // the pen.
        for (std::size_t k = s + 1; k <= e; ++k) chars[k].inside = true, chars[k].advance = 0;
        chars[e].imageEnd = true;
        names.push_back(std::move(name));
        s = e;
    }
    return names;
}

}  // namespace

const std::shared_ptr<FontFamily>& TextGenerator::DefaultFont() {
    // If loading throws, default_ stays null and the next call tries again.
    if (!default_) default_ = FontFamily::Default();
    return default_;
}

TextLayout TextGenerator::Populate(std::string_view text, const TextSettings& settings) {
    if (!settings.bestFit) return Lay(text, settings, true);
    // The largest size whose lines all fit the box, by halving the range;
    // the probes measure only (nothing is rasterised).
    int lo = std::clamp(settings.bestFitMinSize, 1, kMaxFontSize);
    // A maximum below the minimum is raised to it, leaving one size to try.
    int hi = std::clamp(settings.bestFitMaxSize, lo, kMaxFontSize);
    int best = lo;
    TextSettings probe = settings;
    while (lo <= hi) {
        // For 10..40 the first probe is 25; if it fits the next is 33, otherwise 17. An overflow
        // at one size is taken to rule out all larger ones.
        probe.fontSize = lo + (hi - lo) / 2;
        const TextLayout m = Lay(text, probe, false);
        // The small tolerance matches the one used when truncating lines, so rounding does not
        // reject a size whose lines would be shown. Width counts only without wrapping, as
        // wrapping breaks lines to the box.
        const bool fits = m.preferredHeight <= settings.box.height + 1e-3f &&
                          (settings.horizontalOverflow == HorizontalWrapMode::Wrap ||
                           m.preferredWidth <= settings.box.width + 1e-3f);
        if (fits) {
            best = probe.fontSize;
            lo = probe.fontSize + 1;
        } else {
            hi = probe.fontSize - 1;
        }
    }
    // The last probe may have been a size that failed, so the best one is put back before placing.
    probe.fontSize = best;
    TextLayout out = Lay(text, probe, true);
    return out;
}

TextLayout TextGenerator::Lay(std::string_view text, const TextSettings& settings, bool place) {
    FontFamily& family = settings.font ? *settings.font : *DefaultFont();
    const int baseSize = std::clamp(settings.fontSize, 1, kMaxFontSize);

    // 1. Characters with their style and advance.
    RichMarkup markup;
    if (settings.richText) {
        markup = RichMarkup::Parse(text);
    } else {
        markup.visible = std::string(text);
        RichRun plain;
        plain.text = std::string(text);
        markup.runs.push_back(std::move(plain));
    }
    std::vector<Styled> chars;
    chars.reserve(markup.visible.size());
    for (const RichRun& run : markup.runs) {
        const FontFamily::Choice choice = family.Choose(run.bold, run.italic);
        Font& font = *choice.font;
        const int size = run.size ? std::clamp(run.size, 1, kMaxFontSize) : baseSize;
        const Color color = run.color.value_or(settings.color);
        for (std::size_t i = 0; i < run.text.size();) {
            const char32_t cp = Utf8::Next(run.text, i);
            Styled c{cp, &font, choice.atlasFace, choice.synthetic, 0, size, color, 0};
            if (cp == U'\t') {
                // A tab is as wide as four spaces, wherever it stands on the line. It keeps glyph
                // 0 and is skipped when glyphs are fetched; line feeds and carriage returns keep
                // advance 0.
                c.advance = 4 * font.Advance(font.GlyphIndex(U' '), size);
            } else if (cp != U'\n' && cp != U'\r') {
                c.glyph = font.GlyphIndex(cp);
                c.advance = font.Advance(c.glyph, size, c.synthetic);
            }
            chars.push_back(c);
        }
    }
    const int n = static_cast<int>(chars.size());
    const std::vector<std::string> imageNames = MarkImages(chars, settings);
    // An image breaks like a wide character: before it and after it.
    auto wideStart = [](const Styled& c) { return c.image >= 0 || (!c.inside && Utf8::IsWide(c.cp)); };
    auto wideEnd = [](const Styled& c) { return c.imageEnd || (!c.inside && Utf8::IsWide(c.cp)); };

    // 2. Lines: greedy, breaking at the last opportunity before the overflow,
    // or inside a word too long for a line of its own. Spaces hang past the edge.
    TextLayout out;
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
    const float maxWidth = settings.box.width;
    int lineStart = 0, lastBreak = -1;
    float x = 0;
    // Closes the range from lineStart to end and forgets the break opportunity, which belonged to
    // the finished line. The first test keeps an empty line from reading the character before it.
    auto endLine = [&](int end) {
        out.lines.push_back({lineStart, end, 0, 0, 0, end > lineStart && chars[end - 1].cp == U'\n'});
        lineStart = end;
        lastBreak = -1;
    };
    for (int i = 0; i < n; ++i) {
        const Styled& c = chars[i];
        if (c.cp == U'\n') {
            endLine(i + 1);
            x = 0;
            continue;
        }
        // lastBreak is the character that would begin the next line. It is recorded before the
        // overflow test, so a character that both starts a word and overflows moves down itself.
        // Characters inside a placeholder never qualify, which keeps an image whole.
        if (i > lineStart && !IsSpace(c.cp) && !c.inside &&
            (wideStart(c) || IsSpace(chars[i - 1].cp) || wideEnd(chars[i - 1])))
            lastBreak = i;
        // Requiring i > lineStart leaves at least one character on each wrapped line, so one wider
        // than the box still gets placed.
        if (wrap && !IsSpace(c.cp) && !c.inside && i > lineStart && x + c.advance > maxWidth) {
            const int cut = lastBreak > lineStart ? lastBreak : i;
            endLine(cut);
            x = 0;
            // Characters from the cut up to i have moved to the new line, so their advances are
            // added again. With width 50 and 10 per character, "aaa bbb" overflows at index 5, is
            // cut at 4, and x restarts at 10.
            for (int k = cut; k < i; ++k) x += chars[k].advance;
        }
        x += c.advance;
    }
    // Text ending in a line feed gets an empty last line, where a caret can stand: "a\n" gives the
    // ranges 0..2 and 2..2. Empty text gives no line at all.
    if (n > 0 && (lineStart < n || chars[n - 1].cp == U'\n')) endLine(n);

    // 3. Line sizes: each as high as its tallest run; an empty line takes the base size.
    const Font::LineMetrics base = family.Face(false, false).Metrics(baseSize);
    std::vector<float> ascent(out.lines.size());
    float total = 0;
    for (std::size_t l = 0; l < out.lines.size(); ++l) {
        TextLine& line = out.lines[l];
        float height = 0, up = 0, width = 0, run = 0;
        for (int i = line.start; i < line.end; ++i) {
            const Font::LineMetrics m = chars[i].font->Metrics(chars[i].size);
            height = std::max(height, m.lineHeight);
            up = std::max(up, m.ascender);
            if (chars[i].image >= 0) {  // a tall image raises its line
                up = std::max(up, chars[i].imageSize.y);
                // The image stands on the baseline, so the descender is added below it: 30 high
                // with a descender of 4 needs a line of 34.
                height = std::max(height, chars[i].imageSize.y + m.descender);
            }
            run += chars[i].advance;
            // Trailing spaces add to run but not to width, so they do not shift centred or
            // right-aligned lines.
            if (!IsSpace(chars[i].cp) && chars[i].cp != U'\n') width = run;
        }
        if (line.start == line.end || height == 0) height = base.lineHeight, up = base.ascender;
        // Spacing scales the distance to the next line but not the ascent, so the baseline keeps
        // its distance from the line's own top.
        line.height = height * settings.lineSpacing;
        line.width = width;
        ascent[l] = up;
        total += line.height;
        out.preferredWidth = std::max(out.preferredWidth, width);
    }
    out.preferredHeight = total;

    // 4. The lines that fit, and where the block and each line start.
    const Rect& box = settings.box;
    float shown = 0;
    out.visibleLines = 0;
    for (const TextLine& line : out.lines) {
        // Stops at the first line that does not fit, so the visible lines are always the first
        // ones; there may be none.
        if (settings.verticalOverflow == VerticalWrapMode::Truncate && shown + line.height > box.height + 1e-3f) break;
        shown += line.height;
        ++out.visibleLines;
    }
    // The anchors count row by row, three to a row: 5 is column 2, right, and row 1, middle.
    const int column = static_cast<int>(settings.alignment) % 3, row = static_cast<int>(settings.alignment) / 3;
    // With y up, the offset is taken off the top edge. A box 100 high showing 40 starts 30 down in
    // the middle row and 60 down in the bottom row. Overflowing text makes the offset negative and
    // rises above the box.
    float top = box.YMax() - (row == 0 ? 0 : row == 1 ? (box.height - shown) * 0.5f : box.height - shown);

    out.fontSize = baseSize;
    if (!place) return out;

    // 5. Pen positions for every character; quads for the visible lines.
    out.characters.resize(static_cast<std::size_t>(n));
    // Remembers a quad whose texture coordinates are still due. The vertex is an index because the
    // vector may reallocate; the glyph can be a pointer because the atlas map does not move its
    // entries.
    struct Pending {
        std::size_t vertex;
        const GlyphAtlas::Glyph* glyph;
    };
    std::vector<Pending> pending;
    for (std::size_t l = 0; l < out.lines.size(); ++l) {
        TextLine& line = out.lines[l];
        line.top = top;
        const float baseline = top - ascent[l];
        const float slack = box.width - line.width;
        float pen = box.x + (column == 0 ? 0 : column == 1 ? slack * 0.5f : slack);
        const bool visible = static_cast<int>(l) < out.visibleLines;
        for (int i = line.start; i < line.end; ++i) {
            const Styled& c = chars[i];
            // Filled for lines beyond the visible ones too, which get no quads.
            out.characters[i] = {{pen, baseline}, c.advance, static_cast<int>(l)};
            if (visible) {
                const std::size_t v = out.vertices.size();
                // Both corners start at the pen, so a character without a bitmap still adds four
                // vertices. The visible lines being the first ones, character i has its quad at 4
                // * i.
                Vector2 tl{pen, baseline}, br{pen, baseline};
                const GlyphAtlas::Glyph* g = nullptr;
                if (c.image >= 0)
                    out.images.push_back({i, imageNames[static_cast<std::size_t>(c.image)],
                                          {pen, baseline, c.imageSize.x, c.imageSize.y}});
                if (c.image < 0 && !c.inside && c.cp != U'\n' && c.cp != U'\r' && c.cp != U'\t') {
                    g = &family.Atlas().Get(*c.font, c.face, c.glyph, c.size, c.synthetic);
                    if (g->width > 0) {
                        // top is measured up from the baseline to the bitmap's upper edge, and the
                        // height then goes down from there.
                        tl = {pen + static_cast<float>(g->left), baseline + static_cast<float>(g->top)};
                        br = {tl.x + static_cast<float>(g->width), tl.y - static_cast<float>(g->height)};
                        pending.push_back({v, g});
                    }
                }
                out.vertices.push_back({tl, {}, c.color});
                out.vertices.push_back({{br.x, tl.y}, {}, c.color});
                out.vertices.push_back({br, {}, c.color});
                out.vertices.push_back({{tl.x, br.y}, {}, c.color});
            }
            pen += c.advance;
        }
        top -= line.height;
    }
    // UVs last: the atlas may have grown while glyphs were added.
    out.atlas = family.Atlas().Texture();
    const float size = static_cast<float>(family.Atlas().Size());
    for (const Pending& p : pending) {
        // Computed earlier, these would be divided by a size the atlas may since have outgrown. A
        // glyph at x 1 and 10 wide spans 1/256 to 11/256, but 1/512 to 11/512 after one doubling.
        const float u0 = static_cast<float>(p.glyph->x) / size, u1 = static_cast<float>(p.glyph->x + p.glyph->width) / size;
        const float v0 = static_cast<float>(p.glyph->y) / size, v1 = static_cast<float>(p.glyph->y + p.glyph->height) / size;
        // Atlas rows count from the bottom, so the quad's top corners take v1, the larger value.
        out.vertices[p.vertex].uv = {u0, v1};
        out.vertices[p.vertex + 1].uv = {u1, v1};
        out.vertices[p.vertex + 2].uv = {u1, v0};
        out.vertices[p.vertex + 3].uv = {u0, v0};
    }
    out.atlas->Apply();
    return out;
}

// Walks down the visible lines until the point is above a line's bottom edge, then along that line
// to the first character whose middle lies right of the point. It reads characters, so the layout
// must have been placed, not only measured.
int TextLayout::CharacterIndexAt(Vector2 point) const {
    if (lines.empty() || visibleLines == 0) return 0;
    int l = 0;
    while (l + 1 < visibleLines && point.y < lines[l].top - lines[l].height) ++l;
    const TextLine& line = lines[l];
    // A line feed ends its line; the caret goes before it.
    const int end = line.lineFeed ? line.end - 1 : line.end;
    for (int i = line.start; i < end; ++i) {
        const TextCharacter& c = characters[i];
        // A character at x 10 with advance 8 has its middle at 14: a point at 13 gives its index,
        // one at 15 goes on to the next.
        if (point.x < c.cursor.x + c.advance * 0.5f) return i;
    }
    return end;
}

}  // namespace engine
