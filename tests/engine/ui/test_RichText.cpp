// Rich text markup: what is stripped, what stays literal, link ranges and metrics.
#include "engine/ui/RichText.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::RichText;

// Flattens the links into one string that a case can spell out, as href@start+length with a space
// between links. "shop@3+11" is a link to shop that covers 11 visible characters from index 3.
std::string LinksOf(const RichText::Markup& m) {
    std::string out;
    for (const auto& l : m.links)
        out += (out.empty() ? "" : " ") + l.href + "@" + std::to_string(l.start) + "+" + std::to_string(l.length);
    return out;
}

TEST(RichTextMarkup, StripsKnownTagsAndKeepsTheRestAsWritten) {
    struct Case {
        const char* markup;
        const char* visible;
        const char* links;
    };
    // Link positions count visible characters, after the tags are gone. "go " is three characters,
    // so the shop link starts at 3. Each CJK character is three bytes but one position, hence u@2
    // and not u@6. In the nested case the inner opening tag stays as text, giving 1 + 10 + 1 = 12
    // characters before the closer ends the outer link.
    const std::vector<Case> cases{
        {"plain", "plain", ""},
        {"<b>bold</b> and <i>it</i>", "bold and it", ""},
        {"<color=#FF8000>warm</color><size=20>big</size>", "warmbig", ""},
        {"<color=\"#ff800080\">q</color>", "q", ""},
        {"go <a href=shop>to the shop</a> now", "go to the shop now", "shop@3+11"},
        {"<a href=\"x>y\">a</a><a href='b c'>bc</a>", "abc", "x>y@0+1 b c@1+2"},
        // Characters are code points, so a link after CJK text starts where the eye sees it.
        {"\xE4\xBD\xA0\xE5\xA5\xBD<a href=u>\xE5\x90\x97</a>", "\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x90\x97", "u@2+1"},
        // Nothing to strip: unknown, malformed or unmatched tags are text.
        {"1 < 2 and 3 > 2", "1 < 2 and 3 > 2", ""},
        {"<u>x</u>", "<u>x</u>", ""},
        {"<color=red>x</color>", "<color=red>x</color>", ""},
        {"<color=#12345G>x", "<color=#12345G>x", ""},
        {"<size=0>x<size=abc>", "<size=0>x<size=abc>", ""},
        {"x</b>", "x</b>", ""},
        {"<b>open to the end", "open to the end", ""},
        {"<a href=>x</a>", "<a href=>x</a>", ""},  // an empty target is no link; its closer then closes nothing
        {"<<b>x</b>", "<x", ""},
        // Links do not nest; an unclosed one runs to the end.
        {"<a href=a>1<a href=b>2</a>3", "1<a href=b>23", "a@0+12"},
        {"<a href=a>tail", "tail", "a@0+4"},
    };
    for (const auto& c : cases) {
        auto m = RichText::Parse(c.markup);
        EXPECT_EQ(m.visible, c.visible) << c.markup;
        EXPECT_EQ(LinksOf(m), c.links) << c.markup;
    }
}

// A new run starts wherever the style in force changes: a is plain, b bold, c bold and italic, d
// italic only, e coloured and linked. That makes five runs.
TEST(RichTextMarkup, RunsCarryTheStyleOfTheTagsAroundThem) {
    auto m = RichText::Parse("a<b>b<i>c</b>d</i><color=#FF000080><a href=h>e</a></color>");
    // Fatal on a mismatch, because the lines below index the runs directly.
    ASSERT_EQ(m.runs.size(), 5u);
    EXPECT_EQ(m.runs[0].text, "a");
    EXPECT_FALSE(m.runs[0].bold);
    EXPECT_TRUE(m.runs[1].bold && !m.runs[1].italic);
    EXPECT_TRUE(m.runs[2].bold && m.runs[2].italic);  // </b> closes b though i opened later
    EXPECT_TRUE(!m.runs[3].bold && m.runs[3].italic);
    EXPECT_EQ(m.runs[4].text, "e");
    // The run holds an index into the markup's links, and 0 is the first link.
    EXPECT_EQ(m.runs[4].link, 0);
    ASSERT_TRUE(m.runs[4].color.has_value());
    EXPECT_FLOAT_EQ(m.runs[4].color->r, 1);
    EXPECT_FLOAT_EQ(m.runs[4].color->a, 128.0f / 255.0f);
}

// Tags must add nothing to the measured size: marked-up text measures like the same plain text,
// while a size tag changes the characters it encloses and the height of their line.
TEST(RichTextComponent, MetricsFollowTheVisibleTextAndItsSizes) {
    RichText rich;
    rich.fontSize = 10;
    rich.SetText("<b>abcd</b>");
    engine::Text plain;
    plain.fontSize = 10;
    plain.SetText("abcd");
    EXPECT_FLOAT_EQ(rich.PreferredWidth(), plain.PreferredWidth());
    EXPECT_FLOAT_EQ(rich.PreferredHeight(), plain.PreferredHeight());
    EXPECT_EQ(rich.GetText(), "<b>abcd</b>");
    EXPECT_EQ(rich.VisibleText(), "abcd");

    // Line one: 2 chars at 10 + 2 at 20 = 30 wide, 20 high; line two: 4 at 10 = 20 wide, 10 high.
    rich.lineSpacing = 1.5f;
    // The line break sits inside the size tag, yet the second line is measured at 10 because its
    // characters follow the closer. Heights add up before the spacing applies: (20 + 10) * 1.5 =
    // 45.
    rich.SetText("ab<size=20>cd\n</size>efgh");
    EXPECT_FLOAT_EQ(rich.PreferredWidth(), 30);
    EXPECT_FLOAT_EQ(rich.PreferredHeight(), (20 + 10) * 1.5f);

    // Empty text has no lines at all, so even the height is 0 and not one line's worth.
    rich.SetText("");
    EXPECT_FLOAT_EQ(rich.PreferredHeight(), 0);
    EXPECT_FLOAT_EQ(rich.PreferredWidth(), 0);
}

// Indexes refer to the visible text "see help!". The link covers 4 to 7, its end is exclusive, and
// index 8 is the exclamation mark. An index outside the text gives null, as does one outside a
// link.
TEST(RichTextComponent, LinkAtHitsTheLinkedCharactersOnly) {
    RichText rich;
    rich.SetText("see <a href=help>help</a>!");
    EXPECT_EQ(rich.LinkAt(3), nullptr);
    ASSERT_NE(rich.LinkAt(4), nullptr);
    EXPECT_EQ(rich.LinkAt(4)->href, "help");
    EXPECT_NE(rich.LinkAt(7), nullptr);
    EXPECT_EQ(rich.LinkAt(8), nullptr);
    EXPECT_EQ(rich.LinkAt(-1), nullptr);
    rich.SetText("no links");  // a new text drops the old links
    EXPECT_TRUE(rich.Links().empty());
}

class RichTextRegistry : public testkit::EngineFixture {
protected:
    RichTextRegistry() { engine::RegisterUiComponents(world.Components()); }
    // Resolves nothing. That is enough here because none of the fields in this test names another
    // object.
    struct NoTree : engine::FieldContext {
        engine::SceneObject* ResolveObject(std::string_view) const override { return nullptr; }
    } tree;
};

TEST_F(RichTextRegistry, TemplatesSetTheSameFieldsAsText) {
    auto* o = world.CreateSceneObject("Label");
    auto* rich = static_cast<RichText*>(world.Components().Instantiate(
        *o, "RichText",
        {{"text", "<b>Hi</b>"}, {"fontSize", 18}, {"alignment", "MiddleCenter"}, {"color", "#00FF00"}}, tree));
    EXPECT_EQ(rich->VisibleText(), "Hi");
    EXPECT_EQ(rich->fontSize, 18);
    EXPECT_EQ(rich->alignment, engine::TextAnchor::MiddleCenter);
    EXPECT_EQ(rich->color, engine::Color::Green());
    // Both calls must throw: a font size of 0 is below the minimum, and richText is not accepted
    // as a field of this type.
    EXPECT_THROW(world.Components().Instantiate(*o, "RichText", {{"fontSize", 0}}, tree), std::invalid_argument);
    EXPECT_THROW(world.Components().Instantiate(*o, "RichText", {{"richText", true}}, tree), std::invalid_argument);
}

}  // namespace
