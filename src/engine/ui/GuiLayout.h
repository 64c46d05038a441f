#pragma once
// Automatic placement on top of Gui: controls are stacked top to bottom (or
// left to right inside a horizontal group) in the current area, each taking
// the size its text needs unless a width or height is given. One layout is
// made per OnGui call and closes whatever the caller left open when it goes.
//
//   engine::GuiLayout layout(engine::Gui::Of(GetWorld()));
//   layout.BeginArea({100, 0, w - 100, h});
//   layout.Label("12.0 ms");
//   layout.BeginHorizontal();
//   if (layout.Button("Details", {.width = 100, .height = 50})) ...
//   layout.EndHorizontal();
//   layout.EndArea();
//
// Sizes: a line is fontSize + 4 pixels high, padded by 3 on each side; text
// width follows Text::MeasureWidth; controls are 4 pixels apart. In a vertical
// group a control spans the group's width unless a width is given.
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Gui.h"
#include "engine/ui/GuiLayoutOptions.h"
#include "engine/ui/GuiStyle.h"
#include "engine/ui/Rect.h"

namespace engine {

class GuiLayout {
public:
    using Options = GuiLayoutOptions;

    static constexpr float Padding = 3;
    static constexpr float Spacing = 4;

    // Lays out in the whole screen until an area is begun.
    explicit GuiLayout(Gui& gui);
    ~GuiLayout();
    GuiLayout(const GuiLayout&) = delete;
    GuiLayout& operator=(const GuiLayout&) = delete;

    // A fixed screen rectangle (in the Gui's current coordinates) to lay out in.
    void BeginArea(const Rect& rect);
    void EndArea();
    void BeginHorizontal();
    void EndHorizontal();
    void BeginVertical();
    void EndVertical();
    // Fills the rest of the current group; returns the (clamped) position to keep.
    Vector2 BeginScrollView(Vector2 scrollPosition, Options options = {});
    void EndScrollView();

    void Label(std::string_view text, Options options = {});
    void Label(std::string_view text, const GuiStyle& style, Options options = {});
    bool Button(std::string_view text, Options options = {});
    bool Button(std::string_view text, const GuiStyle& style, Options options = {});
    void Box(std::string_view text, Options options = {});
    void Space(float pixels);

    // Reserves the next rectangle for a control of this content size.
    Rect NextRect(Vector2 contentSize, Options options = {});
    Vector2 ContentSize(std::string_view text, const GuiStyle& style) const;

private:
    enum class Kind { Root, Area, Vertical, Horizontal, ScrollView };
    struct Group {
        Kind kind;
        Rect area;          // in the Gui's coordinates at the time it began
        Vector2 cursor;     // where the next control goes
        Vector2 used;       // extent taken so far
        bool any = false;   // a control was placed (spacing goes between controls)
    };
    Group& Top() { return groups_.back(); }
    void BeginSubGroup(Kind kind);
    void Pop(Kind kind, const char* call);
    void Close(Group& g);

    Gui& gui_;
    std::vector<Group> groups_;
};

}  // namespace engine
