/*
 * Works out a UI rectangle from its anchors, pivot, position and size, and caches it relative to
 * the pivot and in root coordinates. A changed field marks the rectangle and those below it dirty
 * and registers them with the LayoutPass. The work is done later, when a cached rectangle is read
 * or the pass calls RebuildDirty. Rebuild reads the parent through its accessors, so dirty
 * ancestors are brought up to date first.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutPass.h"

namespace engine {

namespace {
Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
Vector2 OneMinus(Vector2 a) { return {1 - a.x, 1 - a.y}; }
Vector2 Lerp(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
}  // namespace

// With position 10, size 100 and pivot 0.5 the offsets are 10 - 50 = -40 and 10 + 50 = 60.
// SetOffsets reverses this: size 100, position -40 + 50 = 10.
Vector2 RectTransform::OffsetMin() const { return anchoredPosition_ - Mul(sizeDelta_, pivot_); }
Vector2 RectTransform::OffsetMax() const { return anchoredPosition_ + Mul(sizeDelta_, OneMinus(pivot_)); }

void RectTransform::SetOffsets(Vector2 offsetMin, Vector2 offsetMax) {
    Vector2 size = offsetMax - offsetMin;
    Change(sizeDelta_, size);
    Change(anchoredPosition_, offsetMin + Mul(size, pivot_));
}

// The opposite offset is read before anything changes, so that corner stays where it is.
void RectTransform::SetOffsetMin(Vector2 offset) { SetOffsets(offset, OffsetMax()); }
void RectTransform::SetOffsetMax(Vector2 offset) { SetOffsets(OffsetMin(), offset); }

void RectTransform::Stretch() {
    SetAnchors({0, 0}, {1, 1});
    SetOffsets({0, 0}, {0, 0});
}

// Under a parent 800 wide, anchors at 0.25 and 0.75 stretch 400, so a size of 500 stores a delta
// of 100. The result holds for the parent's present size; a later resize stretches it again.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parent = ParentArea().Size();
    Vector2 d = sizeDelta_;
    if (axis == Axis::Horizontal)
        d.x = size - parent.x * (anchorMax_.x - anchorMin_.x);
    else
        d.y = size - parent.y * (anchorMax_.y - anchorMin_.y);
    SetSizeDelta(d);
}

RectTransform* RectTransform::ParentRect() const {
    Transform* t = GetTransform();
    Transform* parent = t ? t->Parent() : nullptr;
    // Only the direct parent is asked: an object without a RectTransform in between makes this one
    // a root.
    return parent ? parent->GetSceneObject()->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentArea() const {
    if (RectTransform* parent = ParentRect()) return parent->LocalRect();
    SceneObject* owner = GetSceneObject();
    if (Canvas* canvas = owner ? owner->GetComponent<Canvas>() : nullptr) {
        Vector2 size = canvas->Size();
        return {0, 0, size.x, size.y};
    }
    return {};
}

Rect RectTransform::LocalRect() const {
    if (dirty_) Rebuild();
    return localRect_;
}

Rect RectTransform::CanvasRect() const {
    if (dirty_) Rebuild();
    return canvasRect_;
}

// A parent is rebuilt before its children (a dirty rectangle's children are
// dirty too), so each step reads its parent's cache.
void RectTransform::Rebuild() const {
    RectTransform* parent = ParentRect();
    SceneObject* owner = GetSceneObject();
    // A Canvas counts only on a root; below another rectangle it is laid out by its own fields.
    Canvas* canvas = !parent && owner ? owner->GetComponent<Canvas>() : nullptr;
    if (canvas) {
        // A root canvas is the screen: it covers the canvas size whatever its own fields say.
        Vector2 size = canvas->Size();
        localRect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
        canvasRect_ = {0, 0, size.x, size.y};
    } else {
        Rect area = parent ? parent->CanvasRect() : Rect{};
        Vector2 parentSize = parent ? parent->LocalRect().Size() : Vector2{};
        // Stretched over a parent 800 wide with a delta of -20, the width is 780. With pivot 0.5
        // and position 0, the local x is -390, the reference point 400 and the canvas x 10.
        Vector2 size = sizeDelta_ + Mul(anchorMax_ - anchorMin_, parentSize);
        localRect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
        Vector2 reference = area.Min() + Mul(Lerp(anchorMin_, anchorMax_, pivot_), area.Size());
        canvasRect_ = localRect_.Translated(reference + anchoredPosition_);
    }
    dirty_ = false;
    ++version_;
    // Moves the pass's generation on, so holders of copied rectangles know to read them again.
    if (owner) LayoutPass::Of(owner->GetWorld()).Rebuilt();
}

void RectTransform::MarkDirty() {
    // A dirty rectangle's children are dirty already.
    if (dirty_) return;
    // Set before the children are visited, and this rectangle is added before them, so the pass
    // meets parents first.
    dirty_ = true;
    if (SceneObject* owner = GetSceneObject()) LayoutPass::Of(owner->GetWorld()).Add(*this);
    MarkChildrenDirty();
}

void RectTransform::MarkChildrenDirty() const {
    Transform* t = GetTransform();
    if (!t) return;
    for (Transform* child : t->Children())
        if (auto* r = child->GetSceneObject()->GetComponent<RectTransform>()) r->MarkDirty();
}

// Skips a clean child with all below it. A dirty rectangle under a clean one has its own entry in
// the pass, made when it was marked.
int RectTransform::RebuildDirty() {
    int rebuilt = 0;
    if (dirty_) {
        Rebuild();
        ++rebuilt;
    }
    if (Transform* t = GetTransform())
        for (Transform* child : t->Children())
            if (auto* r = child->GetSceneObject()->GetComponent<RectTransform>(); r && r->dirty_)
                rebuilt += r->RebuildDirty();
    return rebuilt;
}

// The flag starts out true, and MarkDirty returns at once on a dirty rectangle. Clearing it first
// lets the call register this rectangle and reach the children.
void RectTransform::OnAttached() {
    // The children now lay out in this rectangle instead of as roots.
    dirty_ = false;
    MarkDirty();
}

void RectTransform::OnRemoving() {
    // The children become roots of their own.
    MarkChildrenDirty();
}

std::array<Vector3, 4> RectTransform::WorldCorners() const {
    Rect r = LocalRect();
    Transform* t = GetTransform();
    std::array<Vector3, 4> corners{Vector3{r.x, r.y, 0}, Vector3{r.x, r.YMax(), 0}, Vector3{r.XMax(), r.YMax(), 0},
                                   Vector3{r.XMax(), r.y, 0}};
    // Without a Transform the corners stay in local coordinates.
    if (t)
        for (Vector3& c : corners) c = t->TransformPoint(c);
    return corners;
}

}  // namespace engine
