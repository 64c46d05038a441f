#pragma once
// Pointer events: once per frame, after the physics steps and before the
// frame step, each pointer of Input (every finger, and the mouse) is cast
// against the graphics that take rays (kept in a flat list, with their
// rectangles and canvases cached), and enter, exit,
// down, up, click, drag and drop, and scroll events go to the nearest
// object up the parent chain that handles them. One per world.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;
class Graphic;
class Input;
class RectTransform;
class SceneObject;
class World;

class EventSystem {
public:
    explicit EventSystem(World& world);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    static EventSystem& Of(World& world);

    // Pixels a pressed pointer must move before a drag begins.
    float dragThreshold = 10;

    // Every graphic under a screen point that takes rays, nearest first: by
    // canvas sorting order (higher first), then later in the hierarchy first.
    std::vector<Graphic*> RaycastAll(Vector2 screenPoint) const;

    // Sends `Handler`'s event to the nearest object from `target` up that
    // handles it; returns that object (null when none does).
    template <class Handler, class F>
    static SceneObject* ExecuteHierarchy(SceneObject* target, F call);
    template <class Handler, class F>
    static bool Execute(SceneObject* target, F call);
    template <class Handler>
    static SceneObject* HandlerInParents(SceneObject* target);

    // A graphic that joined an object (Graphic does this itself).
    void AddTarget(Graphic& graphic);

    // The frame's pass; runs by itself each frame.
    void Process();

private:
    void ProcessPointer(PointerEventData& p, bool pressed, bool released, bool present);
    void HandleEnterExit(PointerEventData& p, SceneObject* now);

    // Each graphic with what was last found for it: its rectangle and, as of
    // that rectangle's version, its nearest canvas.
    struct Target {
        Ref<Graphic> graphic;
        Ref<RectTransform> rect;
        Ref<Canvas> canvas;
        std::uint32_t version = ~0u;
    };

    // The targets' rectangles as of one layout generation, in a flat array
    // the cast runs through; a hit is checked against the live objects.
    void RefreshFlat() const;

    World& world_;
    Input& input_;
    mutable std::vector<Target> targets_;
    mutable std::vector<Rect> flatRects_;
    mutable std::vector<int> flatCanvas_;  // index into flatCanvases_, -1: none
    mutable std::vector<Ref<Canvas>> flatCanvases_;
    mutable std::uint64_t flatGeneration_ = ~std::uint64_t{0};
    mutable std::size_t flatCount_ = 0;
    mutable bool flatOneCanvas_ = false;  // every target on flatCanvases_[0]
    std::map<int, PointerEventData> pointers_;
};

}  // namespace engine

#include "engine/ui/EventSystemExecute.h"
