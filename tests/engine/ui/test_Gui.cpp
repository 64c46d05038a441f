// The immediate-mode GUI: what a pass records, groups and scroll views,
// clicks, automatic layout, and pass boundaries in a running world.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Gui.h"
#include "engine/ui/GuiLayout.h"
#include "engine/ui/Screen.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Gui;
using engine::GuiKind;
using engine::GuiLayout;
using engine::Rect;

// Drives immediate-mode GUI passes and checks the records they leave, the clicks they hand out and
// the errors they log. A pass runs from BeginPass to EndPass, and the rectangles given in between
// are relative to the innermost open group or scroll view, while the records hold them in screen
// coordinates. Clicks are queued before a pass and used up or dropped by it. GuiLayout sits on top
// and works out rectangles itself, and it has to go out of scope before the pass ends. The last
// test leaves the passes to the running world, where a Drawer makes the calls.
class GuiPass : public testkit::EngineFixture {
protected:
    Gui& gui = Gui::Of(world);
};

// Draws whatever the test hands it on every GUI pass.
class Drawer : public engine::Behaviour {
public:
    // Must be set before the first frame runs, since calling an empty std::function throws.
    std::function<void(Gui&)> draw;
    // Looks up the GUI by world, so it draws into the same Gui that the fixture holds.
    void OnGui() override { draw(Gui::Of(GetWorld())); }
};

// Nested offsets add up: the group at (100, 50) puts the label at (110, 60), and the scroll view
// at (0, 100) inside it starts at (100, 150).
TEST_F(GuiPass, GroupsAndScrollViewsMoveAndClipWhatTheyHold) {
    gui.BeginPass();
    gui.color = {0, 0, 0, 0.5f};
    gui.Box({100, 0, 1180, 720});
    // The colour stays in force for later controls, so it is put back once the box has recorded
    // its half-transparent tint.
    gui.color = engine::Color::White();
    gui.BeginGroup({100, 50, 300, 200});
    gui.Label({10, 10, 100, 20}, "inside");
    // Scroll past the end: clamped to content height 500 - view height 100.
    engine::Vector2 scroll = gui.BeginScrollView({0, 100, 300, 100}, {0, 900}, {0, 0, 300, 500});
    gui.Label({0, 400, 100, 20}, "visible row");
    gui.Label({0, 0, 100, 20}, "scrolled away");
    gui.EndScrollView();
    gui.EndGroup();
    gui.EndPass();

    EXPECT_EQ(scroll, (engine::Vector2{0, 400}));
    const auto& r = gui.Records();
    // Box, group, label, scroll view and two labels. The End calls add no record, which is what
    // makes the fixed indices below work.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].kind, GuiKind::Box);
    EXPECT_EQ(r[0].tint, (engine::Color{0, 0, 0, 0.5f}));
    EXPECT_EQ(r[2].rect, (Rect{110, 60, 100, 20}));
    EXPECT_EQ(r[3].kind, GuiKind::ScrollView);
    EXPECT_EQ(r[3].rect, (Rect{100, 150, 300, 100}));
    const auto* row = gui.Find(GuiKind::Label, "visible row");
    const auto* away = gui.Find(GuiKind::Label, "scrolled away");
    ASSERT_TRUE(row && away);
    // Content row 400 less the scroll of 400 is 0, so the row sits at the top of the view. The
    // other label ends up at 150 - 400 = -250, outside the clip, yet it is still recorded.
    EXPECT_EQ(row->rect, (Rect{100, 150, 100, 20}));
    EXPECT_TRUE(row->visible);
    EXPECT_FALSE(away->visible);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(GuiPass, AClickGoesToTheFirstVisibleButtonUnderItForOnePass) {
    gui.QueueClick({15, 15});
    gui.QueueClick({500, 500});  // hits nothing: dropped with the pass
    gui.BeginPass();
    gui.BeginGroup({0, 0, 100, 100});
    bool clipped = gui.Button({0, 0, 10, 10}, "clipped", engine::GuiStyle{});
    // The content is 200 high and the view 100, so a scroll of 50 is within the limit of 100 and
    // is used unchanged.
    gui.BeginScrollView({0, 0, 100, 100}, {0, 50}, {0, 0, 100, 200});
    bool hidden = gui.Button({10, 10, 20, 20}, "scrolled out");  // now at y -40
    gui.EndScrollView();
    gui.EndGroup();
    bool first = gui.Button({10, 10, 20, 20}, "first");
    // The point (15, 15) lies in this rectangle too, but the button before it has already used up
    // the click.
    bool second = gui.Button({0, 0, 50, 50}, "second");
    gui.EndPass();
    EXPECT_FALSE(clipped);
    EXPECT_FALSE(hidden);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(gui.Find(GuiKind::Button, "first")->clicked);

    gui.BeginPass();
    // Large enough to contain (500, 500), so it would report a press if the unused click had
    // survived into this pass.
    EXPECT_FALSE(gui.Button({0, 0, 1000, 1000}, "next pass"));
    gui.EndPass();
}

TEST_F(GuiPass, UnbalancedCallsAreReportedAndRepaired) {
    gui.BeginPass();
    gui.EndScrollView();
    gui.BeginGroup({10, 10, 50, 50});
    gui.EndScrollView();  // wrong kind: the group stays open
    EXPECT_EQ(gui.GroupDepth(), 1u);
    // Closes the group that is still open and logs that once, which brings the depth back to 0.
    gui.EndPass();
    EXPECT_EQ(gui.GroupDepth(), 0u);
    // One for the call with nothing open and one for the call made while a group was innermost.
    EXPECT_EQ(log.Count(engine::LogType::Error, "EndScrollView without"), 2);
    EXPECT_EQ(log.Count(engine::LogType::Error, "left open"), 1);
}

TEST_F(GuiPass, LayoutStacksRowsAndFillsScrollViews) {
    // Matches the area below, which reaches from 100 to 800 across and down to 600.
    engine::Screen::Of(world).SetSize(800, 600);
    gui.BeginPass();
    {
        GuiLayout layout(gui);
        layout.BeginArea({100, 0, 700, 600});
        layout.Label("line one");
        layout.Label("two\nlines");
        layout.BeginHorizontal();
        layout.Button("A", {.width = 100, .height = 50});
        layout.Button("B", {.width = 100, .height = 50});
        layout.EndHorizontal();
        // Given no size, the view takes what is left of the area: the row starts at 24 + 4 + 42 +
        // 4 = 74, the view at 74 + 50 + 4 = 128, and 600 - 128 = 472 remains.
        layout.BeginScrollView({0, 0});
        layout.Label("row");
        layout.EndScrollView();
        layout.EndArea();
    }
    gui.EndPass();

    // Line: 14 + 4, padded by 3 both sides = 24; controls 4 apart.
    const float line = 24, gap = GuiLayout::Spacing;
    EXPECT_EQ(gui.Find(GuiKind::Label, "line one")->rect, (Rect{100, 0, 700, line}));
    EXPECT_EQ(gui.Find(GuiKind::Label, "two\nlines")->rect, (Rect{100, line + gap, 700, 2 * 18 + 6}));
    float rowTop = line + gap + 42 + gap;
    EXPECT_EQ(gui.Find(GuiKind::Button, "A")->rect, (Rect{100, rowTop, 100, 50}));
    // A starts at 100 and is 100 wide, and the gap of 4 puts B at 204.
    EXPECT_EQ(gui.Find(GuiKind::Button, "B")->rect, (Rect{204, rowTop, 100, 50}));
    float viewTop = rowTop + 50 + gap;
    const engine::GuiRecord* view = nullptr;
    for (const auto& r : gui.Records())
        if (r.kind == GuiKind::ScrollView) view = &r;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->rect, (Rect{100, viewTop, 700, 600 - viewTop}));
    EXPECT_EQ(gui.Find(GuiKind::Label, "row")->rect, (Rect{100, viewTop, 700, line}));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0);
}

TEST_F(GuiPass, LayoutLeftOpenIsClosedWhenItGoes) {
    gui.BeginPass();
    {
        GuiLayout layout(gui);
        layout.BeginArea({0, 0, 100, 100});
        layout.BeginScrollView({0, 0});
        layout.EndHorizontal();  // nothing to end
    }
    // Checked before EndPass, which would also close open groups, so the zero is the layout's own
    // doing.
    EXPECT_EQ(gui.GroupDepth(), 0u);
    gui.EndPass();
    EXPECT_EQ(log.Count(engine::LogType::Error, "EndHorizontal does not match"), 1);
    // The area and the scroll view. The stray EndHorizontal closed neither of them.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "2 group(s) left open"), 1);
}

TEST_F(GuiPass, EachFrameRecordsItsOwnPass) {
    int frame = 0;
    auto* drawer = world.CreateSceneObject("overlay")->AddComponent<Drawer>();
    drawer->draw = [&](Gui& g) {
        g.Label({0, 0, 10, 10}, "frame " + std::to_string(++frame));
        // Button answers within the pass that is drawing, so "pressed" joins the same frame's
        // records.
        if (g.Button({0, 20, 50, 20}, "toggle")) g.Label({0, 40, 10, 10}, "pressed");
    };
    RunFrames(2);
    // Only the second label is left: a new pass replaces the records of the one before.
    EXPECT_EQ(gui.Texts(GuiKind::Label), (std::vector<std::string>{"frame 2"}));
    EXPECT_EQ(gui.PassFrame(), 2);

    gui.QueueClick({10, 25});
    RunFrames(1);
    EXPECT_EQ(gui.Texts(GuiKind::Label), (std::vector<std::string>{"frame 3", "pressed"}));

    // An inactive drawer is not called, but the frame still starts a fresh pass, so the old
    // records do not linger.
    drawer->GetSceneObject()->SetActive(false);
    RunFrames(1);
    EXPECT_TRUE(gui.Records().empty());
}

}  // namespace
