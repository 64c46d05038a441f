#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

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

EventSystem::~EventSystem() { world_.SetPointerPass(nullptr); }

EventSystem& EventSystem::Of(World& world) { return world.Service<EventSystem>(); }

void EventSystem::AddTarget(Graphic& graphic) { targets_.push_back({&graphic, {}, {}, ~0u}); }

std::vector<Graphic*> EventSystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<Hit> hits;
    bool gone = false;
    for (Target& t : targets_) {
        Graphic* g = t.graphic.get();
        if (!g) {
            gone = true;
            continue;
        }
        RectTransform* rect = t.rect.get();
        if (!rect) {
            rect = g->GetRectTransform();
            if (!rect) continue;
            t.rect = rect;
        }
        Rect r = rect->CanvasRect();
        // A rectangle is rebuilt whenever anything above it moves, a canvas included.
        if (rect->Version() != t.version) {
            t.canvas = g->GetCanvas();
            t.version = rect->Version();
        }
        const Canvas* canvas = t.canvas.get();
        if (!canvas) continue;
        // The cheap test first: most targets are not under the pointer.
        Vector2 p = screenPoint * canvas->scaleFactor;
        if (!(p.x >= r.x && p.x <= r.XMax() && p.y >= r.y && p.y <= r.YMax())) continue;
        if (!g->raycastTarget || !g->IsActiveAndEnabled() || !canvas->IsActiveAndEnabled()) continue;
        hits.push_back({canvas->sortingOrder, {}, g});
    }
    if (gone) std::erase_if(targets_, [](const Target& t) { return !t.graphic; });
    for (Hit& h : hits) h.order = HierarchyOrder(world_, *h.graphic->GetSceneObject());
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.order > b.order;
    });
    std::vector<Graphic*> out;
    out.reserve(hits.size());
    for (const Hit& h : hits) out.push_back(h.graphic);
    return out;
}

void EventSystem::HandleEnterExit(PointerEventData& p, SceneObject* now) {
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
    if (hovers || pressed) HandleEnterExit(p, current);

    if (pressed) {
        p.used = false;
        p.eligibleForClick = true;
        p.dragging = false;
        p.pressPosition = p.position;
        SceneObject* press = ExecuteHierarchy<PointerDownHandler>(current, [&](PointerDownHandler& h) { h.OnPointerDown(p); });
        if (!press) press = HandlerInParents<PointerClickHandler>(current);
        double now = world_.Time().unscaledTime;
        if (press && press == p.pointerPress.get() && now - p.clickTime < kDoubleClickSeconds) ++p.clickCount;
        else p.clickCount = 1;
        p.clickTime = now;
        p.pointerPress = press;
        p.rawPointerPress = current;
        p.pointerDrag = HandlerInParents<DragHandler>(current);
        if (SceneObject* d = p.pointerDrag.get())
            Execute<InitializePotentialDragHandler>(d, [&](InitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
    }

    if (SceneObject* drag = p.pointerDrag.get(); drag && !pressed) {
        Vector2 moved = p.position - p.pressPosition;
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
        if (press) Execute<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(p); });
        if (press && p.eligibleForClick && HandlerInParents<PointerClickHandler>(current) == press)
            Execute<PointerClickHandler>(press, [&](PointerClickHandler& h) { h.OnPointerClick(p); });
        if (p.dragging) {
            ExecuteHierarchy<DropHandler>(current, [&](DropHandler& h) { h.OnDrop(p); });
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
        if (released) pointers_.erase(t.fingerId);
    }
    if (!in.MousePresent()) return;
    PointerEventData& m = pointers_[kMousePointer];
    m.pointerId = kMousePointer;
    m.delta = in.MousePosition() - m.position;
    m.position = in.MousePosition();
    ProcessPointer(m, in.GetMouseButtonDown(0), in.GetMouseButtonUp(0), true);
    if (Vector2 wheel = in.MouseScrollDelta(); wheel.x != 0 || wheel.y != 0) {
        m.scrollDelta = wheel;
        ExecuteHierarchy<ScrollHandler>(m.pointerEnter.get(), [&](ScrollHandler& h) { h.OnScroll(m); });
        m.scrollDelta = {};
    }
}

}  // namespace engine
