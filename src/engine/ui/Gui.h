#pragma once
// The immediate-mode GUI for debug views. Behaviours draw from OnGui by
// calling Label / Button / Box / groups / scroll views on the world's Gui;
// nothing is kept between passes except what the caller keeps (a scroll
// position, a toggle). Each pass is recorded - kind, screen rectangle, text,
// colours - so tests and tools can read exactly what was drawn.
//
// A pass starts at the beginning of every frame (the previous record is
// dropped) and ends at the end of the frame; Records() after World::Step()
// is that frame's pass. Coordinates are screen pixels, origin top-left, y down.
//
// Input: QueueClick(point) makes the first visible button containing the
// point in the next pass report a press (the player's mouse and tests both
// use it); a click no button took is dropped at the end of that pass.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Color.h"
#include "engine/ui/GuiRecord.h"
#include "engine/ui/GuiStyle.h"
#include "engine/ui/Rect.h"

namespace engine {

class World;

class Gui {
public:
    explicit Gui(World& world);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // The world's GUI, made on first use.
    static Gui& Of(World& world);

    // Tint applied to everything drawn after it is set (alpha included).
    Color color = Color::White();
    // The style used by calls that pass none.
    GuiStyle defaultStyle;

    Vector2 ScreenSize() const;

    // --- fixed placement: rectangles in the current group's coordinates
    void Label(const Rect& rect, std::string_view text);
    void Label(const Rect& rect, std::string_view text, const GuiStyle& style);
    // True in the pass that took a click on it.
    bool Button(const Rect& rect, std::string_view text);
    bool Button(const Rect& rect, std::string_view text, const GuiStyle& style);
    void Box(const Rect& rect, std::string_view text = {});
    void Box(const Rect& rect, std::string_view text, const GuiStyle& style);

    // Later rectangles are relative to rect's corner and clipped to it.
    void BeginGroup(const Rect& rect);
    void EndGroup();
    // A viewport at `position` onto content of size viewRect, scrolled by
    // `scrollPosition` (clamped so the content never scrolls past its end);
    // returns the clamped position for the caller to keep.
    Vector2 BeginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect);
    void EndScrollView();

    // Where the current group's origin and clip lie on screen.
    Rect ToScreen(const Rect& rect) const;
    Rect CurrentClip() const;
    std::size_t GroupDepth() const { return groups_.size(); }

    // --- the record of the pass
    const std::vector<GuiRecord>& Records() const { return records_; }
    // Texts of the records of one kind, in drawing order.
    std::vector<std::string> Texts(GuiKind kind) const;
    // The first record of `kind` whose text is `text`, or null.
    const GuiRecord* Find(GuiKind kind, std::string_view text) const;
    // Frame number of the pass being recorded (0 outside a running world).
    std::int64_t PassFrame() const { return passFrame_; }

    void QueueClick(Vector2 screenPoint);

    // Called by the world's frame hooks; public so a tool can run a pass outside a frame.
    void BeginPass();
    void EndPass();

private:
    struct Group {
        Vector2 origin;  // screen position of the group's (0,0)
        Rect clip;       // screen rectangle drawing is limited to
        bool scrollView;
    };
    GuiRecord& Add(GuiKind kind, const Rect& rect, std::string_view text, const GuiStyle& style);
    void PushGroup(const Rect& rect, Vector2 contentOffset, bool scrollView);
    void PopGroup(bool scrollView, const char* call);

    World& world_;
    int beginHook_ = 0;
    int endHook_ = 0;
    std::vector<GuiRecord> records_;
    std::vector<Group> groups_;
    struct Click {
        Vector2 point;
        bool taken = false;
    };
    std::vector<Click> queuedClicks_;  // wait for the next pass
    std::vector<Click> activeClicks_;  // offered to the running pass
    std::int64_t passFrame_ = 0;
};

}  // namespace engine
