// Text layout on FreeType: wrapping, lines, alignment, runs, quads and caret hits.
// Most cases use DejaVu Sans Mono at 20 pixels, whose every character
// advances 12 pixels (ascender 19, line height 23), so expected places are
// worked out by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/text/FontFamily.h"
#include "engine/text/TextGenerator.h"
#include "testkit/TempDir.h"

namespace {

using engine::TextAnchor;
using engine::TextGenerator;
using engine::TextLayout;
using engine::TextSettings;

class TextLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        mono = engine::FontFamily::LoadDejaVu(engine::FontFamily::kDefaultFolder, "DejaVuSansMono");
    }
    static void TearDownTestSuite() { mono.reset(); }

    TextSettings Mono(float widthChars, float height = 1000) {
        TextSettings s;
        s.font = mono;
        s.fontSize = 20;
        s.box = {0, 0, widthChars * 12, height};
        return s;
    }
    // Line texts by character index (the cases are ASCII, so bytes are characters).
    static std::vector<std::string> Lines(const TextLayout& layout, const std::string& visible) {
        std::vector<std::string> out;
        for (auto& l : layout.lines) out.push_back(visible.substr(l.start, l.end - l.start));
        return out;
    }

    static inline std::shared_ptr<engine::FontFamily> mono;
    TextGenerator generator;
};

TEST_F(TextLayoutTest, TheMonospacedFontHasTheMetricsTheCasesAssume) {
    engine::Font& face = mono->Face(false, false);
    EXPECT_EQ(face.Advance(face.GlyphIndex(U'M'), 20), 12);
    EXPECT_EQ(face.Metrics(20).ascender, 19);
    EXPECT_EQ(face.Metrics(20).lineHeight, 23);
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndInsideWordsTooLongForALine) {
    struct Case {
        const char* text;
        float widthChars;
        std::vector<std::string> lines;
    };
    for (auto& c : std::vector<Case>{
             {"the quick brown fox", 10, {"the quick ", "brown fox"}},
             {"abcd efgh", 4, {"abcd ", "efgh"}},              // exactly full, the space hangs
             {"aaaa    bb", 4, {"aaaa    ", "bb"}},            // several spaces hang too
             {"abcdefghij", 4, {"abcd", "efgh", "ij"}},        // no space: cut at the edge
             {"a verylongword b", 6, {"a ", "verylo", "ngword ", "b"}},
             {"ab\n\ncd\n", 10, {"ab\n", "\n", "cd\n", ""}},  // a final line feed opens an empty line
             {"one two", 0, {"o", "n", "e ", "t", "w", "o"}},  // no width: a character a line, spaces hanging
             {"", 10, {}},
         }) {
        SCOPED_TRACE(c.text);
        auto layout = generator.Populate(c.text, Mono(c.widthChars));
        EXPECT_EQ(Lines(layout, c.text), c.lines);
        EXPECT_EQ(layout.LineCount(), static_cast<int>(c.lines.size()));
    }
}

TEST_F(TextLayoutTest, WideCharactersBreakWithoutSpacesAndOverflowModeKeepsOneLine) {
    // Four CJK characters (three bytes each) in a box two characters wide.
    auto cjk = generator.Populate("\u4f60\u597d\u4e16\u754c", Mono(2));
    ASSERT_EQ(cjk.LineCount(), 2);
    EXPECT_EQ(cjk.lines[1].start, 2);
    EXPECT_EQ(cjk.characters.size(), 4u);

    auto settings = Mono(10);
    settings.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    auto wide = generator.Populate("the quick brown fox", settings);
    EXPECT_EQ(wide.LineCount(), 1);
    EXPECT_EQ(wide.preferredWidth, 19 * 12);
}

TEST_F(TextLayoutTest, RunsWrapAtTheirOwnSize) {
    // "aa" at 10 pixels is 12 wide, each "b" at 20 pixels 12 more: 36 does not fit 30.
    auto settings = Mono(2.5f);
    auto layout = generator.Populate("<size=10>aa</size>bb", settings);
    EXPECT_EQ(Lines(layout, "aabb"), (std::vector<std::string>{"aab", "b"}));
    // Sizes past the largest draw at it rather than outgrowing the atlas.
    auto huge = Mono(100);
    huge.fontSize = 100000;
    auto capped = Mono(100);
    capped.fontSize = TextGenerator::kMaxFontSize;
    EXPECT_EQ(generator.Populate("Mg", huge).characters[1].cursor, generator.Populate("Mg", capped).characters[1].cursor);
    // Without rich text the tags are characters like any other.
    settings.richText = false;
    EXPECT_EQ(generator.Populate("<b>", settings).characters.size(), 3u);
}

TEST_F(TextLayoutTest, VisibleLinesAreThoseThatFitTheBox) {
    auto settings = Mono(10, 50);  // two lines of 23
    auto cut = generator.Populate("a\nb\nc", settings);
    EXPECT_EQ(cut.LineCount(), 3);
    EXPECT_EQ(cut.visibleLines, 2);
    EXPECT_EQ(cut.vertices.size(), 4u * 4u);  // "a\n" and "b\n": a quad per character
    EXPECT_EQ(cut.characters.size(), 5u);
    EXPECT_EQ(cut.preferredHeight, 3 * 23);

    settings.verticalOverflow = engine::VerticalWrapMode::Overflow;
    auto all = generator.Populate("a\nb\nc", settings);
    EXPECT_EQ(all.visibleLines, 3);
    EXPECT_EQ(all.vertices.size(), 5u * 4u);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheFirstCharacter) {
    // "ab" is 24 wide and one 23-high line in a 100 x 100 box; the baseline is 19 below the top.
    struct Case {
        TextAnchor anchor;
        float x, baseline;
    };
    for (auto c : {Case{TextAnchor::UpperLeft, 0, 81}, Case{TextAnchor::UpperCenter, 38, 81},
                   Case{TextAnchor::UpperRight, 76, 81}, Case{TextAnchor::MiddleLeft, 0, 42.5f},
                   Case{TextAnchor::MiddleCenter, 38, 42.5f}, Case{TextAnchor::LowerRight, 76, 4}}) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        auto settings = Mono(0);
        settings.box = {0, 0, 100, 100};
        settings.alignment = c.anchor;
        // Trailing spaces do not count towards the line's width.
        auto layout = generator.Populate("ab  ", settings);
        EXPECT_EQ(layout.characters[0].cursor.x, c.x);
        EXPECT_EQ(layout.characters[0].cursor.y, c.baseline);
    }
    // Each line is aligned on its own; the box may sit anywhere.
    auto settings = Mono(0);
    settings.box = {10, 20, 100, 100};
    settings.alignment = TextAnchor::UpperCenter;
    auto two = generator.Populate("abcd\nab", settings);
    EXPECT_EQ(two.characters[0].cursor, (engine::Vector2{10 + 26, 120 - 19}));
    EXPECT_EQ(two.characters[5].cursor, (engine::Vector2{10 + 38, 120 - 19 - 23}));
}

TEST_F(TextLayoutTest, LineSpacingScalesTheDistanceBetweenLines) {
    auto settings = Mono(10);
    settings.lineSpacing = 2;
    auto layout = generator.Populate("a\nb", settings);
    EXPECT_EQ(layout.characters[2].cursor.y, layout.characters[0].cursor.y - 46);
    EXPECT_EQ(layout.lines[0].height, 46);
}

TEST_F(TextLayoutTest, QuadsCoverTheirGlyphInTheAtlasInRunColour) {
    auto settings = Mono(10);
    settings.color = {0, 0, 1, 1};
    auto layout = generator.Populate("<color=#ff0000>M</color> <b>a</b>a<size=10>a</size>", settings);
    ASSERT_EQ(layout.vertices.size(), 5u * 4u);
    auto quad = [&](int c) { return std::span(layout.vertices).subspan(static_cast<std::size_t>(c) * 4, 4); };
    // The M: a real bitmap below the top and right of the pen, red.
    auto m = quad(0);
    EXPECT_GT(m[1].position.x, m[0].position.x);
    EXPECT_GT(m[0].position.y, m[3].position.y);
    EXPECT_LE(m[0].position.y, layout.characters[0].cursor.y + 19);  // not above the ascender
    EXPECT_EQ(m[0].color, (engine::Color{1, 0, 0, 1}));
    // Its UVs point at coverage in the applied atlas.
    ASSERT_NE(layout.atlas, nullptr);
    EXPECT_FALSE(layout.atlas->HasPendingChanges());
    engine::Vector2 mid{(m[0].uv.x + m[2].uv.x) / 2, (m[0].uv.y + m[2].uv.y) / 2};
    layout.atlas->filterMode = engine::FilterMode::Point;
    EXPECT_GT(layout.atlas->Sample(mid).a, 0.5f);
    // The space: an empty quad at its pen, in the text's colour.
    auto space = quad(1);
    EXPECT_EQ(space[0].position, space[2].position);
    EXPECT_EQ(space[0].position, layout.characters[1].cursor);
    EXPECT_EQ(space[0].color, settings.color);
    // Bold draws from its own face's glyph, a smaller size is a smaller glyph.
    EXPECT_NE(quad(2)[0].uv, quad(3)[0].uv);
    EXPECT_LT(quad(4)[0].position.y - quad(4)[3].position.y, quad(3)[0].position.y - quad(3)[3].position.y);
    EXPECT_EQ(layout.characters[4].cursor.x, 12 * 4);
}

TEST_F(TextLayoutTest, GlyphsAddedBeforeTheAtlasGrewKeepPixelExactUvs) {
    // Large glyphs of many letters overflow the first 256 x 256 atlas while one layout runs.
    auto family = engine::FontFamily::LoadDejaVu(engine::FontFamily::kDefaultFolder, "DejaVuSansMono");
    TextSettings s;
    s.font = family;
    s.fontSize = 96;
    s.richText = false;
    s.verticalOverflow = engine::VerticalWrapMode::Overflow;
    s.box = {0, 0, 100000, 1000};
    auto layout = generator.Populate("LABCDEFGHIJKMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", s);
    const float size = static_cast<float>(layout.atlas->Width());
    ASSERT_GT(size, 256);
    EXPECT_EQ(layout.atlas, family->Atlas().Texture());
    int checked = 0;
    for (std::size_t q = 0; q < layout.vertices.size(); q += 4) {
        const auto& v = layout.vertices;
        const float w = v[q + 1].position.x - v[q].position.x, h = v[q].position.y - v[q + 3].position.y;
        if (w == 0) continue;
        SCOPED_TRACE(q / 4);
        EXPECT_FLOAT_EQ((v[q + 1].uv.x - v[q].uv.x) * size, w);
        EXPECT_FLOAT_EQ((v[q].uv.y - v[q + 3].uv.y) * size, h);
        ++checked;
    }
    EXPECT_EQ(checked, 62);
    // The first glyph, placed in the small atlas: its foot at the bottom right, nothing at the top right.
    layout.atlas->filterMode = engine::FilterMode::Point;
    const auto& l = layout.vertices;
    auto at = [&](float fx, float fy) {
        return layout.atlas->Sample({l[0].uv.x + (l[1].uv.x - l[0].uv.x) * fx, l[3].uv.y + (l[0].uv.y - l[3].uv.y) * fy}).a;
    };
    EXPECT_GT(at(0.9f, 0.05f), 0.5f);
    EXPECT_LT(at(0.9f, 0.9f), 0.1f);
}

TEST_F(TextLayoutTest, InlineImagesTakeThePlaceOfTheirPlaceholders) {
    auto settings = Mono(10, 1000);
    settings.inlineImage = [](std::string_view name) -> std::optional<engine::Vector2> {
        if (name == "1f600") return engine::Vector2{1, 1};
        if (name == "banner") return engine::Vector2{2, 3};
        return std::nullopt;
    };
    // "a", the 8 characters of the placeholder, "b": the image is 20 x 20 at 20 pixels.
    auto one = generator.Populate("a[#1f600]b", settings);
    ASSERT_EQ(one.characters.size(), 10u);
    ASSERT_EQ(one.images.size(), 1u);
    EXPECT_EQ(one.images[0].character, 1);
    EXPECT_EQ(one.images[0].name, "1f600");
    // On the baseline after "a"; 20 high, it tops the ascender (19), so the baseline sits 20 down.
    EXPECT_EQ(one.images[0].rect, (engine::Rect{12, 1000 - 20, 20, 20}));
    EXPECT_EQ(one.characters[9].cursor.x, 12 + 20);
    EXPECT_EQ(one.vertices.size(), 10u * 4u);
    EXPECT_EQ(one.vertices[4].position, one.vertices[6].position);  // no glyph under the image
    // A name nobody answers, and a malformed one, stay text.
    auto unknown = generator.Populate("[#zzz]b [#]c", settings);
    EXPECT_TRUE(unknown.images.empty());
    EXPECT_EQ(unknown.characters[6].cursor.x, 6 * 12);

    // A 40-wide image that does not fit after "aaaa" moves to the next line whole; a tall one raises its line.
    auto narrow = Mono(5, 1000);
    narrow.inlineImage = settings.inlineImage;
    auto wrapped = generator.Populate("aaaa[#banner]b", narrow);
    ASSERT_EQ(wrapped.LineCount(), 2);
    EXPECT_EQ(wrapped.lines[1].start, 4);
    ASSERT_EQ(wrapped.images.size(), 1u);
    EXPECT_EQ(wrapped.images[0].rect.x, 0);
    EXPECT_EQ(wrapped.lines[1].height, 60 + 5);  // the image's 60 over the baseline, the font's 5 below
    EXPECT_EQ(wrapped.images[0].rect.y, wrapped.lines[1].top - 60);
}

TEST_F(TextLayoutTest, BestFitTakesTheLargestSizeThatFits) {
    // Two lines of 23 fill 48 x 46 at 20 pixels ("abcd " / "efgh"); at 21 the 13-pixel
    // advance cuts "abcd" and four lines do not fit.
    auto settings = Mono(4, 46);
    settings.bestFit = true;
    settings.bestFitMinSize = 10;
    settings.bestFitMaxSize = 40;
    auto fitted = generator.Populate("abcd efgh", settings);
    EXPECT_EQ(fitted.fontSize, 20);
    EXPECT_EQ(fitted.LineCount(), 2);
    EXPECT_EQ(fitted.visibleLines, 2);
    auto larger = Mono(4, 46);
    larger.fontSize = 21;
    EXPECT_GT(generator.Populate("abcd efgh", larger).preferredHeight, 46);

    // Without wrapping the width bounds it too: eight characters in 48 need a 6-pixel advance.
    settings.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    settings.bestFitMinSize = 5;
    EXPECT_EQ(generator.Populate("abcdefgh", settings).fontSize, 10);
    // Nothing fits: the smallest size.
    settings.box = {0, 0, 1, 1};
    EXPECT_EQ(generator.Populate("abcdefgh", settings).fontSize, 5);
}

TEST_F(TextLayoutTest, DamagedUtf8LaysOutAByteAtATime) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t characters;
    };
    for (auto& c : std::vector<Case>{{"a stray byte", "a\xff" "b", 3},
                                     {"a sequence cut at the end", "a\xe4\xbd", 3},
                                     {"a lead byte before a plain one", "\xe4" "a", 2},
                                     {"two bytes then three", "\xc3\xa9\xe4\xbd\xa0", 2}}) {
        SCOPED_TRACE(c.what);
        auto layout = generator.Populate(c.text, Mono(10));
        EXPECT_EQ(layout.characters.size(), c.characters);
        EXPECT_EQ(layout.vertices.size(), c.characters * 4);
    }
}

TEST_F(TextLayoutTest, AFamilyOfOneFaceMakesItsOwnBoldAndItalic) {
    // A bundle font usually comes as one file: bold thickens it, italic slants it.
    auto single = std::make_shared<engine::FontFamily>(
        engine::Font::Load(std::filesystem::path(engine::FontFamily::kDefaultFolder) / "DejaVuSansMono.ttf"));
    auto settings = Mono(10);
    settings.font = single;
    auto layout = generator.Populate("<b>M</b>M<i>|</i>|", settings);
    ASSERT_EQ(layout.vertices.size(), 4u * 4u);
    // Character c's bitmap in the atlas, rows top first.
    auto bitmap = [&](int c) {
        const auto* v = &layout.vertices[static_cast<std::size_t>(c) * 4];
        const float size = static_cast<float>(layout.atlas->Width());
        const int x0 = static_cast<int>(v[0].uv.x * size + 0.5f), x1 = static_cast<int>(v[1].uv.x * size + 0.5f);
        const int y0 = static_cast<int>(v[3].uv.y * size + 0.5f), y1 = static_cast<int>(v[0].uv.y * size + 0.5f);
        std::vector<std::vector<float>> rows;
        for (int y = y1 - 1; y >= y0; --y) {
            rows.emplace_back();
            for (int x = x0; x < x1; ++x) rows.back().push_back(layout.atlas->GetAppliedPixel(x, y).a);
        }
        return rows;
    };
    auto ink = [&](int c) {
        float sum = 0;
        for (auto& row : bitmap(c))
            for (float a : row) sum += a;
        return sum;
    };
    // How far right the top row's ink sits of the bottom row's.
    auto lean = [&](int c) {
        auto rows = bitmap(c);
        auto centre = [](const std::vector<float>& row) {
            float sum = 0, at = 0;
            for (std::size_t x = 0; x < row.size(); ++x) sum += row[x], at += row[x] * static_cast<float>(x);
            return sum > 0 ? at / sum : 0;
        };
        return centre(rows.front()) - centre(rows.back());
    };
    EXPECT_GT(ink(0), ink(1) * 1.1f);  // bold M carries more ink
    EXPECT_GE(layout.characters[0].advance, layout.characters[1].advance);
    EXPECT_GT(lean(2), 1.5f);           // the slanted bar's top sits right of its foot
    EXPECT_NEAR(lean(3), 0, 0.5f);      // the upright one's does not
    EXPECT_EQ(single->Choose(true, true).atlasFace, 0 | 4 | 8);
    EXPECT_EQ(mono->Choose(true, true).atlasFace, engine::FontFamily::BoldItalic);  // its own face, nothing made
}

TEST_F(TextLayoutTest, CharacterIndexAtAPointIsTheNearestCaret) {
    // "abcd" on the line whose top is 100 (down to 77), "ef" below it.
    auto layout = generator.Populate("abcd\nef", Mono(20, 100));
    struct Case {
        float x, y;
        int index;
    };
    for (auto c : {Case{0, 90, 0}, Case{5, 90, 0}, Case{7, 90, 1}, Case{47, 90, 4} /* before the line feed */,
                   Case{300, 90, 4}, Case{13, 70, 6}, Case{300, 70, 7}, Case{5, 500, 0} /* above */,
                   Case{5, -50, 5} /* below */, Case{-20, 70, 5}}) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(layout.CharacterIndexAt({c.x, c.y}), c.index);
    }
    EXPECT_EQ(TextLayout{}.CharacterIndexAt({0, 0}), 0);
}

TEST(TextFonts, TheBuiltInFontIsProportionalAndMissingFontsSayWhatIsMissing) {
    TextGenerator generator;
    TextSettings s;
    s.fontSize = 20;
    s.box = {0, 0, 1000, 100};
    auto layout = generator.Populate("iM", s);
    ASSERT_EQ(layout.characters.size(), 2u);
    EXPECT_LT(layout.characters[0].advance, layout.characters[1].advance);

    try {
        engine::FontFamily::LoadDejaVu("/nonexistent/fonts", "DejaVuSans");
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/fonts/DejaVuSans.ttf"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("fonts-dejavu-core"), std::string::npos) << e.what();
    }
    testkit::TempDir dir{"fonts"};
    dir.Write("Broken.ttf", "not a font");
    try {
        engine::Font::Load(dir / "Broken.ttf");
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Broken.ttf not loaded"), std::string::npos) << e.what();
    }
}

}  // namespace
