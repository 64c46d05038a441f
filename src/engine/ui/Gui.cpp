/*
 * Records immediate-mode controls and matches queued clicks against buttons as they are drawn.
 * Frame hooks call BeginPass, which empties the record and takes over the queued clicks, and
 * EndPass, which drops the clicks left over. In between, each control goes through Add, which uses
 * the top of the group stack to turn its rectangle into screen coordinates and to decide whether
 * it is visible.
 */
#include "engine/ui/Gui.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Screen.h"

namespace engine {

Gui::Gui(World& world) : world_(world) {
    beginHook_ = world_.AddFrameHook(FramePhase::BeginFrame, [this] { BeginPass(); });
    endHook_ = world_.AddFrameHook(FramePhase::EndFrame, [this] { EndPass(); });
    passFrame_ = world_.Time().frameCount;
}

Gui::~Gui() {
    // The hooks capture this and must not outlive it.
    world_.RemoveFrameHook(beginHook_);
    world_.RemoveFrameHook(endHook_);
}

Gui& Gui::Of(World& world) { return world.Service<Gui>(); }

Vector2 Gui::ScreenSize() const { return Screen::Of(world_).Size(); }

// ---------------------------------------------------------------- pass

void Gui::BeginPass() {
    // Pointers obtained from Find in the previous pass end here.
    records_.clear();
    groups_.clear();
    color = Color::White();
    passFrame_ = world_.Time().frameCount;
    // Clicks queued since the last pass are offered to this one.
    for (Click& c : queuedClicks_) activeClicks_.push_back(c);
    queuedClicks_.clear();
}

void Gui::EndPass() {
    if (!groups_.empty()) {
        Log::Error("GUI pass ended with " + std::to_string(groups_.size()) +
                   " group(s) or scroll view(s) left open; closed them");
        // Closed here so that an unbalanced group can't shift or clip the next frame's controls.
        groups_.clear();
    }
    activeClicks_.clear();
}

void Gui::QueueClick(Vector2 screenPoint) { queuedClicks_.push_back({screenPoint}); }

// ---------------------------------------------------------------- coordinates

Rect Gui::ToScreen(const Rect& rect) const {
    Vector2 origin = groups_.empty() ? Vector2{} : groups_.back().origin;
    return rect.Translated(origin);
}

Rect Gui::CurrentClip() const {
    if (!groups_.empty()) return groups_.back().clip;
    Vector2 size = ScreenSize();
    return {0, 0, size.x, size.y};
}

// ToScreen and CurrentClip are read before the push, so they still describe the parent. Inside a
// parent with origin (100, 50), a group at (10, 20) starts at (110, 70). A content offset of (0,
// 30) moves its origin to (110, 40), so content at y 30 appears at the top edge. Clips can only
// shrink with depth.
void Gui::PushGroup(const Rect& rect, Vector2 contentOffset, bool scrollView) {
    Rect screen = ToScreen(rect);
    Group g;
    g.origin = screen.Min() - contentOffset;
    g.clip = CurrentClip().Intersection(screen);
    g.scrollView = scrollView;
    groups_.push_back(g);
}

// Ending the wrong kind, such as EndGroup while a scroll view is innermost, logs an error and
// leaves the stack as it was.
void Gui::PopGroup(bool scrollView, const char* call) {
    if (groups_.empty() || groups_.back().scrollView != scrollView) {
        Log::Error(std::string("GUI: ") + call + " without a matching " +
                   (scrollView ? "BeginScrollView" : "BeginGroup"));
        return;
    }
    groups_.pop_back();
}

// ---------------------------------------------------------------- controls

GuiRecord& Gui::Add(GuiKind kind, const Rect& rect, std::string_view text, const GuiStyle& style) {
    GuiRecord r;
    r.kind = kind;
    r.rect = ToScreen(rect);
    r.text = std::string(text);
    r.tint = color;
    r.textColor = style.textColor;
    r.fontSize = style.EffectiveFontSize();
    r.visible = CurrentClip().Overlaps(r.rect);
    // Controls outside the clip are recorded too, with visible false. The returned reference holds
    // until the next control is added.
    records_.push_back(std::move(r));
    return records_.back();
}

void Gui::Label(const Rect& rect, std::string_view text) { Label(rect, text, defaultStyle); }
void Gui::Label(const Rect& rect, std::string_view text, const GuiStyle& style) {
    Add(GuiKind::Label, rect, text, style);
}

bool Gui::Button(const Rect& rect, std::string_view text) { return Button(rect, text, defaultStyle); }
bool Gui::Button(const Rect& rect, std::string_view text, const GuiStyle& style) {
    GuiRecord& r = Add(GuiKind::Button, rect, text, style);
    if (!r.visible) return false;
    // Only the part inside the clip can be clicked, so a button half scrolled out of view ignores
    // clicks on its hidden half.
    Rect hit = r.rect.Intersection(CurrentClip());
    for (Click& c : activeClicks_) {
        if (!c.taken && hit.Contains(c.point)) {
            // A click goes to the first button drawn that contains it, so of two overlapping
            // buttons the earlier wins. A call takes one click at most.
            c.taken = true;
            r.clicked = true;
            return true;
        }
    }
    return false;
}

void Gui::Box(const Rect& rect, std::string_view text) { Box(rect, text, defaultStyle); }
void Gui::Box(const Rect& rect, std::string_view text, const GuiStyle& style) { Add(GuiKind::Box, rect, text, style); }

void Gui::BeginGroup(const Rect& rect) {
    // Recorded before the push, so the group's own rectangle is placed and clipped by its parent.
    Add(GuiKind::Group, rect, {}, defaultStyle);
    PushGroup(rect, {}, false);
}

void Gui::EndGroup() { PopGroup(false, "EndGroup"); }

Vector2 Gui::BeginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect) {
    // Content 500 high in a viewport 200 high can scroll by 300: a request for 400 gives 300, and
    // -5 gives 0. Content smaller than the viewport can't scroll.
    float maxX = std::max(0.0f, viewRect.width - position.width);
    float maxY = std::max(0.0f, viewRect.height - position.height);
    // NaN fails both comparisons of std::clamp's contract; treat it as the start.
    Vector2 scroll{scrollPosition.x >= 0 ? std::min(scrollPosition.x, maxX) : 0.0f,
                   scrollPosition.y >= 0 ? std::min(scrollPosition.y, maxY) : 0.0f};
    Add(GuiKind::ScrollView, position, {}, defaultStyle);
    // Adding the corner of viewRect puts that corner, rather than (0, 0), at the viewport's corner
    // when the scroll is zero.
    PushGroup(position, scroll + viewRect.Min(), true);
    return scroll;
}

void Gui::EndScrollView() { PopGroup(true, "EndScrollView"); }

// ---------------------------------------------------------------- reading

std::vector<std::string> Gui::Texts(GuiKind kind) const {
    std::vector<std::string> out;
    for (const GuiRecord& r : records_)
        if (r.kind == kind) out.push_back(r.text);
    return out;
}

// The pointer refers into records_, so it is valid until another control is drawn or a pass
// begins.
const GuiRecord* Gui::Find(GuiKind kind, std::string_view text) const {
    for (const GuiRecord& r : records_)
        if (r.kind == kind && r.text == text) return &r;
    return nullptr;
}

}  // namespace engine
