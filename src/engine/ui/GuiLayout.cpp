/*
 * Keeps a stack of groups, each with its own area and cursor, and turns a run of control calls
 * into rectangles for the Gui. A control measures its text, reserves a rectangle from the top
 * group through NextRect, which moves that group's cursor, and hands it to the Gui. Begin calls
 * push a group and End calls pop it, so they must nest. A finished row or column is then placed in
 * its parent as if it were one control. The root group stays at the bottom of the stack, so there
 * is a top group to lay out in.
 */
#include "engine/ui/GuiLayout.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
// Content of a layout scroll view has no known end in a single pass.
constexpr float Unbounded = std::numeric_limits<float>::max() / 4;
}  // namespace

GuiLayout::GuiLayout(Gui& gui) : gui_(gui) {
    Vector2 screen = gui.ScreenSize();
    Group root{Kind::Root, {0, 0, screen.x, screen.y}, {0, 0}, {}, false};
    groups_.push_back(root);
}

GuiLayout::~GuiLayout() {
    if (groups_.size() > 1)
        Log::Warning("GUI layout: " + std::to_string(groups_.size() - 1) + " group(s) left open; closed them");
    // Innermost first, so the Gui's own groups end in reverse order of their beginning. Each group
    // is popped before Close, which places it in whatever is then on top.
    while (groups_.size() > 1) {
        Group g = groups_.back();
        groups_.pop_back();
        Close(g);
    }
}

Vector2 GuiLayout::ContentSize(std::string_view text, const GuiStyle& style) const {
    float fontSize = static_cast<float>(style.EffectiveFontSize());
    // At least one line is counted. One line at font size 14 is 1 * (14 + 4) + 2 * 3 = 24 pixels
    // high.
    float lines = static_cast<float>(std::max(1, Text::LineCount(text)));
    return {Text::MeasureWidth(text, style.EffectiveFontSize()) + 2 * Padding, lines * (fontSize + 4) + 2 * Padding};
}

Rect GuiLayout::NextRect(Vector2 contentSize, Options options) {
    Group& g = Top();
    // Every kind but Horizontal stacks downwards.
    bool horizontal = g.kind == Kind::Horizontal;
    float w = options.width > 0 ? options.width : horizontal ? contentSize.x : g.area.width;
    float h = options.height > 0 ? options.height : contentSize.y;
    // The gap goes before a control, never after the last one. In a row starting at x 0, controls
    // 100 and 50 wide take 0..100 and 104..154, and used.x becomes 154.
    float gap = g.any ? Spacing : 0;
    Rect r;
    if (horizontal) {
        r = {g.cursor.x + gap, g.area.y, w, h};
        g.cursor.x = r.XMax();
        g.used = {g.cursor.x - g.area.x, std::max(g.used.y, h)};
    } else {
        r = {g.area.x, g.cursor.y + gap, w, h};
        g.cursor.y = r.YMax();
        g.used = {std::max(g.used.x, w), g.cursor.y - g.area.y};
    }
    g.any = true;
    return r;
}

// ---------------------------------------------------------------- groups

void GuiLayout::BeginArea(const Rect& rect) {
    // Inside the Gui group positions count from 0,0 again. The enclosing layout group's cursor
    // does not move, so an area takes no room there.
    gui_.BeginGroup(rect);
    groups_.push_back({Kind::Area, {0, 0, rect.width, rect.height}, {0, 0}, {}, false});
}

void GuiLayout::EndArea() { Pop(Kind::Area, "EndArea"); }

// The parent's cursor stays put until Close reserves the used extent. The gap must be worked out
// as in NextRect, or the reserved rectangle would not start where the children were drawn.
void GuiLayout::BeginSubGroup(Kind kind) {
    Group& parent = Top();
    bool inRow = parent.kind == Kind::Horizontal;
    float gap = parent.any ? Spacing : 0;
    // Starts where the parent's next control would go and may use the rest of the parent.
    Vector2 start = inRow ? Vector2{parent.cursor.x + gap, parent.area.y} : Vector2{parent.area.x, parent.cursor.y + gap};
    Rect area{start.x, start.y, parent.area.XMax() - start.x, parent.area.YMax() - start.y};
    // This may reallocate the stack, so the parent reference must not be used after it.
    groups_.push_back({kind, area, start, {}, false});
}

void GuiLayout::BeginHorizontal() { BeginSubGroup(Kind::Horizontal); }
void GuiLayout::EndHorizontal() { Pop(Kind::Horizontal, "EndHorizontal"); }
void GuiLayout::BeginVertical() { BeginSubGroup(Kind::Vertical); }
void GuiLayout::EndVertical() { Pop(Kind::Vertical, "EndVertical"); }

Vector2 GuiLayout::BeginScrollView(Vector2 scrollPosition, Options options) {
    Group& parent = Top();
    bool inRow = parent.kind == Kind::Horizontal;
    float gap = parent.any ? Spacing : 0;
    float top = inRow ? parent.area.y : parent.cursor.y + gap;
    float left = inRow ? parent.cursor.x + gap : parent.area.x;
    float w = options.width > 0 ? options.width : parent.area.XMax() - left;
    float h = options.height > 0 ? options.height : parent.area.YMax() - top;
    // A full group leaves a size of 0, not a negative one. In a column 720 high with its cursor at
    // 700, 16 pixels remain after the gap.
    Rect rect = NextRect({std::max(0.0f, w), std::max(0.0f, h)}, {std::max(0.0f, w), std::max(0.0f, h)});
    Vector2 scroll = gui_.BeginScrollView(rect, scrollPosition, {0, 0, rect.width, Unbounded});
    groups_.push_back({Kind::ScrollView, {0, 0, rect.width, Unbounded}, {0, 0}, {}, false});
    return scroll;
}

void GuiLayout::EndScrollView() { Pop(Kind::ScrollView, "EndScrollView"); }

void GuiLayout::Pop(Kind kind, const char* call) {
    // A mismatched call changes nothing: EndArea inside an open row logs an error and leaves both
    // groups open. The size check keeps the root from being popped.
    if (groups_.size() < 2 || Top().kind != kind) {
        Log::Error(std::string("GUI layout: ") + call + " does not match the open group");
        return;
    }
    Group g = groups_.back();
    groups_.pop_back();
    Close(g);
}

// Expects g to be off the stack already, so that NextRect works on the parent. The used size is
// passed as a fixed size too, as a column would otherwise widen the group to its full width.
void GuiLayout::Close(Group& g) {
    switch (g.kind) {
        case Kind::Area: gui_.EndGroup(); break;
        case Kind::ScrollView: gui_.EndScrollView(); break;
        case Kind::Horizontal:
        case Kind::Vertical:
            // The finished group takes its extent in the parent.
            NextRect(g.used, {g.used.x, g.used.y});
            break;
        case Kind::Root: break;
    }
}

// ---------------------------------------------------------------- controls

void GuiLayout::Label(std::string_view text, Options options) { Label(text, gui_.defaultStyle, options); }
void GuiLayout::Label(std::string_view text, const GuiStyle& style, Options options) {
    gui_.Label(NextRect(ContentSize(text, style), options), text, style);
}

bool GuiLayout::Button(std::string_view text, Options options) { return Button(text, gui_.defaultStyle, options); }
bool GuiLayout::Button(std::string_view text, const GuiStyle& style, Options options) {
    return gui_.Button(NextRect(ContentSize(text, style), options), text, style);
}

void GuiLayout::Box(std::string_view text, Options options) {
    gui_.Box(NextRect(ContentSize(text, gui_.defaultStyle), options), text);
}

// Does not mark the group as having a control, so the normal spacing still applies: Space(10)
// between two controls parts them by 14 pixels, before the first one by 10.
void GuiLayout::Space(float pixels) {
    Group& g = Top();
    if (g.kind == Kind::Horizontal)
        g.cursor.x += pixels;
    else
        g.cursor.y += pixels;
}

}  // namespace engine
