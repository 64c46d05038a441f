/*
 * Turns the frame's touches and mouse state into calls on handler components. Process fills one
 * PointerEventData per pointer and hands it to ProcessPointer, which casts the position, updates
 * hover, then runs press, drag and release in that order. The record stays in pointers_ between
 * frames, so a release can find what the press and the drag began on. RaycastAll reads flat arrays
 * that RefreshFlat rebuilds when the layout generation or the number of targets changes, and
 * consults the live objects just for the rectangles under the point.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutPass.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// Shares the key space of pointers_ with finger ids, so it must stay different from all of them.
constexpr int kMousePointer = -1;
constexpr double kDoubleClickSeconds = 0.3;

struct Hit {
    int sortingOrder;
    std::vector<int> order;  // scene, root, sibling indices down: later is drawn above
    Graphic* graphic;
};

SceneObject* ParentOfConst(const SceneObject* o) {
    Transform* p = o ? o->GetTransform()->Parent() : nullptr;
    return p ? p->GetSceneObject() : nullptr;
}

// Builds the path bottom up and reverses it, so vectors compare from the scene down. The second
// child of the third root in the first scene gives {0, 2, 1}; its parent gives {0, 2}, which
// compares lower, so a child counts as above its parent. An object whose scene is not in the
// world's list gets an index past the last scene.
std::vector<int> HierarchyOrder(const World& world, const SceneObject& object) {
    std::vector<int> path;
    const SceneObject* o = &object;
    for (; ParentOfConst(o); o = ParentOfConst(o)) path.push_back(o->GetTransform()->GetSiblingIndex());
    const Scene* scene = o->GetScene();
    int root = 0, sceneIndex = static_cast<int>(world.Scenes().size());
    if (scene) {
        const auto& roots = scene->Roots();
        root = static_cast<int>(std::find(roots.begin(), roots.end(), o) - roots.begin());
        for (std::size_t i = 0; i < world.Scenes().size(); ++i)
            if (world.Scenes()[i].get() == scene) sceneIndex = static_cast<int>(i);
    }
    path.push_back(root);
    path.push_back(sceneIndex);
    std::reverse(path.begin(), path.end());
    return path;
}

SceneObject* ParentOf(SceneObject* o) {
    Transform* p = o ? o->GetTransform()->Parent() : nullptr;
    return p ? p->GetSceneObject() : nullptr;
}

}  // namespace

EventSystem::EventSystem(World& world) : world_(world), input_(Input::Of(world)) {
    world_.SetPointerPass([this] { Process(); });
}

// The pass captures this, so it has to be taken off the world before the object goes.
EventSystem::~EventSystem() { world_.SetPointerPass(nullptr); }

EventSystem& EventSystem::Of(World& world) { return world.Service<EventSystem>(); }

// The version starts at ~0u so that the first refresh sees a mismatch and looks up the canvas.
// Nothing removes a target explicitly; RefreshFlat drops entries whose graphic is gone.
void EventSystem::AddTarget(Graphic& graphic) { targets_.push_back({&graphic, {}, {}, ~0u}); }

void EventSystem::RefreshFlat() const {
    std::erase_if(targets_, [](const Target& t) { return !t.graphic; });
    flatRects_.assign(targets_.size(), Rect{});
    flatCanvas_.assign(targets_.size(), -1);
    flatCanvases_.clear();
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        Target& t = targets_[i];
        Graphic* g = t.graphic.get();
        RectTransform* rect = t.rect.get();
        if (!rect) {
            rect = g->GetRectTransform();
            // The entry keeps canvas index -1 and can't be hit, but it stays listed and is tried
            // again at the next refresh.
            if (!rect) continue;
            t.rect = rect;
        }
        flatRects_[i] = rect->CanvasRect();
        // A rectangle is rebuilt whenever anything above it moves, a canvas included.
        if (rect->Version() != t.version) {
            t.canvas = g->GetCanvas();
            t.version = rect->Version();
        }
        Canvas* canvas = t.canvas.get();
        if (!canvas) continue;
        auto it = std::find_if(flatCanvases_.begin(), flatCanvases_.end(),
                               [canvas](const Ref<Canvas>& c) { return c.get() == canvas; });
        // Taken before the insertion below, which may invalidate the iterator. For a new canvas
        // the iterator is at the end, so the index is already the slot the canvas is about to get.
        flatCanvas_[i] = static_cast<int>(it - flatCanvases_.begin());
        if (it == flatCanvases_.end()) flatCanvases_.emplace_back(canvas);
    }
    // One target without a canvas (-1) is enough to turn the fast path off. With no targets there
    // are no canvases either, so the flag is false and RaycastAll never reads mapped[0] unset.
    flatOneCanvas_ = flatCanvases_.size() == 1 &&
                     std::all_of(flatCanvas_.begin(), flatCanvas_.end(), [](int c) { return c == 0; });
    flatGeneration_ = LayoutPass::Of(world_).Generation();
    flatCount_ = targets_.size();
}

std::vector<Graphic*> EventSystem::RaycastAll(Vector2 screenPoint) const {
    // Between refreshes the list can only grow, so a different count means a graphic has joined.
    if (flatGeneration_ != LayoutPass::Of(world_).Generation() || flatCount_ != targets_.size()) RefreshFlat();
    // The point in each canvas's units (scale factors are read each time).
    Vector2 points[8];
    std::vector<Vector2> more;
    Vector2* mapped = points;
    if (flatCanvases_.size() > 8) {
        more.resize(flatCanvases_.size());
        mapped = more.data();
    }
    for (std::size_t c = 0; c < flatCanvases_.size(); ++c) {
        const Canvas* canvas = flatCanvases_[c].get();
        // With a scaleFactor of 0.5, pixel (200, 100) becomes (100, 50) in canvas units. A canvas
        // that is gone gets a point far outside any ordinary rectangle.
        mapped[c] = canvas ? screenPoint * canvas->scaleFactor : Vector2{-1e30f, -1e30f};
    }
    std::vector<Hit> hits;
    bool stale = false;
    const std::size_t n = flatRects_.size();
    std::vector<std::size_t> under;
    if (flatOneCanvas_) {
        // The common case, one canvas: nothing but the rectangles to read.
        const Vector2 p = mapped[0];
        for (std::size_t i = 0; i < n; ++i) {
            const Rect& r = flatRects_[i];
            // All four edges are inclusive, so a point on the border shared by two rectangles hits
            // both.
            if (p.x >= r.x && p.x <= r.XMax() && p.y >= r.y && p.y <= r.YMax()) under.push_back(i);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            int c = flatCanvas_[i];
            if (c < 0) continue;
            const Rect& r = flatRects_[i];
            Vector2 p = mapped[c];
            if (p.x >= r.x && p.x <= r.XMax() && p.y >= r.y && p.y <= r.YMax()) under.push_back(i);
        }
    }
    for (std::size_t i : under) {
        int c = flatCanvas_[i];
        // A hit: checked against the live objects.
        const Target& t = targets_[i];
        Graphic* g = t.graphic.get();
        // The index is valid here: the slow path skipped -1, and on the fast path each target has
        // index 0.
        const Canvas* canvas = flatCanvases_[static_cast<std::size_t>(c)].get();
        if (!g || !t.rect.get() || !canvas) {
            stale = true;
            continue;
        }
        // These flags are read live rather than cached, so switching one takes effect at the next
        // cast without a refresh.
        if (!g->raycastTarget || !g->IsActiveAndEnabled() || !canvas->IsActiveAndEnabled()) continue;
        hits.push_back({canvas->sortingOrder, {}, g});
    }
    if (stale) flatGeneration_ = ~std::uint64_t{0};  // something went away: look again next time
    // Walking up the tree is done for the hits alone, not for each target.
    for (Hit& h : hits) h.order = HierarchyOrder(world_, *h.graphic->GetSceneObject());
    // Both comparisons are reversed to put the topmost graphic first. The sort is stable, so
    // graphics on the same object keep the order they have in targets_.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.order > b.order;
    });
    std::vector<Graphic*> out;
    out.reserve(hits.size());
    for (const Hit& h : hits) out.push_back(h.graphic);
    return out;
}

// Compares the new parent chain with p.hovered, which is kept outermost first. Moving from A to
// its sibling B under Panel turns [Panel, A] into [Panel, B]: A exits, B enters, and Panel gets
// neither event. While the handlers run, p.pointerEnter still names the previous object.
void EventSystem::HandleEnterExit(PointerEventData& p, SceneObject* now) {
    // A null target with hovered objects left over is not a no-op: the entered object may have
    // been destroyed, and its surviving parents still need their exit.
    if (p.pointerEnter.get() == now && (now || p.hovered.empty())) return;
    std::vector<SceneObject*> chain;
    for (SceneObject* o = now; o; o = ParentOf(o)) chain.push_back(o);
    // Exit what the pointer left, nearest first; enter what it reached, outermost first.
    std::vector<Ref<SceneObject>> kept;
    for (auto it = p.hovered.rbegin(); it != p.hovered.rend(); ++it) {
        SceneObject* o = it->get();
        if (!o) continue;
        if (std::find(chain.begin(), chain.end(), o) == chain.end()) {
            Execute<PointerExitHandler>(o, [&](PointerExitHandler& h) { h.OnPointerExit(p); });
        } else {
            // The walk is innermost first, so inserting at the front restores the outermost-first
            // order.
            kept.insert(kept.begin(), *it);
        }
    }
    p.hovered = kept;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        SceneObject* o = *it;
        bool already = std::any_of(p.hovered.begin(), p.hovered.end(), [o](const Ref<SceneObject>& r) { return r.get() == o; });
        if (already) continue;
        p.hovered.emplace_back(o);
        Execute<PointerEnterHandler>(o, [&](PointerEnterHandler& h) { h.OnPointerEnter(p); });
    }
    p.pointerEnter = now;
}

void EventSystem::ProcessPointer(PointerEventData& p, bool pressed, bool released, bool hovers) {
    std::vector<Graphic*> hits = RaycastAll(p.position);
    SceneObject* current = hits.empty() ? nullptr : hits.front()->GetSceneObject();
    // The mouse updates hover each frame. A finger does so when it lands, and sliding it
    // afterwards sends no enter or exit.
    if (hovers || pressed) HandleEnterExit(p, current);

    if (pressed) {
        p.used = false;
        p.eligibleForClick = true;
        p.dragging = false;
        p.pressPosition = p.position;
        SceneObject* press = ExecuteHierarchy<PointerDownHandler>(current, [&](PointerDownHandler& h) { h.OnPointerDown(p); });
        // With no down handler on the chain, the nearest click handler becomes the press target,
        // so it can still be clicked on release.
        if (!press) press = HandlerInParents<PointerClickHandler>(current);
        double now = world_.Time().unscaledTime;
        if (press && press == p.pointerPress.get() && now - p.clickTime < kDoubleClickSeconds) ++p.clickCount;
        else p.clickCount = 1;
        p.clickTime = now;
        p.pointerPress = press;
        p.rawPointerPress = current;
        // The drag target is fixed at the press; later movement goes to it wherever the pointer
        // is.
        p.pointerDrag = HandlerInParents<DragHandler>(current);
        if (SceneObject* d = p.pointerDrag.get())
            Execute<InitializePotentialDragHandler>(d, [&](InitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
    }

    // Skipped in the frame of the press, so a press and release within one frame goes straight on
    // to up and click.
    if (SceneObject* drag = p.pointerDrag.get(); drag && !pressed) {
        Vector2 moved = p.position - p.pressPosition;
        // Distance is measured from the press position, not per frame: with a threshold of 10, a
        // total move of (6, 8) has length 10 and starts the drag. Starting it cancels the click.
        // OnDrag can follow in the same frame, and after that it is sent only in frames where the
        // pointer moved.
        if (!p.dragging && std::hypot(moved.x, moved.y) >= dragThreshold) {
            Execute<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.OnBeginDrag(p); });
            p.dragging = true;
            p.eligibleForClick = false;
        }
        if (p.dragging && (p.delta.x != 0 || p.delta.y != 0))
            Execute<DragHandler>(drag, [&](DragHandler& h) { h.OnDrag(p); });
    }

    if (released) {
        SceneObject* press = p.pointerPress.get();
        // Up goes to the pressed object even when the pointer has left it. A click also needs the
        // release to resolve to that same object.
        if (press) Execute<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(p); });
        if (press && p.eligibleForClick && HandlerInParents<PointerClickHandler>(current) == press)
            Execute<PointerClickHandler>(press, [&](PointerClickHandler& h) { h.OnPointerClick(p); });
        if (p.dragging) {
            ExecuteHierarchy<DropHandler>(current, [&](DropHandler& h) { h.OnDrop(p); });
            // Looked up again after the drop, whose handler may have destroyed the dragged object.
            // Drop comes before end drag, so the drop target acts while the drag is still open.
            if (SceneObject* drag = p.pointerDrag.get())
                Execute<EndDragHandler>(drag, [&](EndDragHandler& h) { h.OnEndDrag(p); });
        }
        p.pointerPress = nullptr;
        p.rawPointerPress = nullptr;
        p.pointerDrag = nullptr;
        p.dragging = false;
        p.eligibleForClick = false;
        if (!hovers) HandleEnterExit(p, nullptr);  // a lifted finger is over nothing
    }
}

void EventSystem::Process() {
    Input& in = input_;
    // No finger and no mouse: nothing to cast, which is most frames on a phone.
    if (in.Touches().empty() && !in.MousePresent()) return;
    for (const Touch& t : in.Touches()) {
        PointerEventData& p = pointers_[t.fingerId];
        p.pointerId = t.fingerId;
        p.button = 0;
        p.position = t.position;
        p.delta = t.deltaPosition;
        bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        ProcessPointer(p, t.phase == TouchPhase::Began, released, false);
        // The record lasts for one contact; a later touch with the same id starts from a fresh
        // one. The reference p must not be used after this.
        if (released) pointers_.erase(t.fingerId);
    }
    if (!in.MousePresent()) return;
    PointerEventData& m = pointers_[kMousePointer];
    m.pointerId = kMousePointer;
    // The delta needs the old position, so it is computed before the position is overwritten.
    m.delta = in.MousePosition() - m.position;
    m.position = in.MousePosition();
    ProcessPointer(m, in.GetMouseButtonDown(0), in.GetMouseButtonUp(0), true);
    if (Vector2 wheel = in.MouseScrollDelta(); wheel.x != 0 || wheel.y != 0) {
        m.scrollDelta = wheel;
        // Runs after ProcessPointer, so pointerEnter is already this frame's object and the wheel
        // goes to what is under the mouse now.
        ExecuteHierarchy<ScrollHandler>(m.pointerEnter.get(), [&](ScrollHandler& h) { h.OnScroll(m); });
        // Cleared so that later events from this record don't carry an old wheel movement.
        m.scrollDelta = {};
    }
}

}  // namespace engine
