#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {
Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
Vector2 OneMinus(Vector2 a) { return {1 - a.x, 1 - a.y}; }
Vector2 Lerp(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
}  // namespace

Vector2 RectTransform::OffsetMin() const { return anchoredPosition - Mul(sizeDelta, pivot); }
Vector2 RectTransform::OffsetMax() const { return anchoredPosition + Mul(sizeDelta, OneMinus(pivot)); }

void RectTransform::SetOffsets(Vector2 offsetMin, Vector2 offsetMax) {
    sizeDelta = offsetMax - offsetMin;
    anchoredPosition = offsetMin + Mul(sizeDelta, pivot);
}

void RectTransform::SetOffsetMin(Vector2 offset) { SetOffsets(offset, OffsetMax()); }
void RectTransform::SetOffsetMax(Vector2 offset) { SetOffsets(OffsetMin(), offset); }

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    SetOffsets({0, 0}, {0, 0});
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parent = ParentArea().Size();
    if (axis == Axis::Horizontal)
        sizeDelta.x = size - parent.x * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - parent.y * (anchorMax.y - anchorMin.y);
}

RectTransform* RectTransform::ParentRect() const {
    Transform* t = GetTransform();
    Transform* parent = t ? t->Parent() : nullptr;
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
    SceneObject* owner = GetSceneObject();
    // A root canvas is the screen: it covers the canvas size whatever its own fields say.
    if (owner && !ParentRect())
        if (Canvas* canvas = owner->GetComponent<Canvas>()) {
            Vector2 size = canvas->Size();
            return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        }
    Vector2 parent = ParentArea().Size();
    Vector2 size = sizeDelta + Mul(anchorMax - anchorMin, parent);
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Rect RectTransform::CanvasRectIn(const Rect& parentArea) const {
    Rect local = LocalRect();
    Vector2 reference = parentArea.Min() + Mul(Lerp(anchorMin, anchorMax, pivot), parentArea.Size());
    Vector2 pivotAt = reference + anchoredPosition;
    return local.Translated(pivotAt);
}

Rect RectTransform::CanvasRect() const {
    RectTransform* parent = ParentRect();
    if (!parent) {
        // The root of the tree: its own rectangle laid out in its area (the canvas size, or nothing).
        SceneObject* owner = GetSceneObject();
        if (owner && owner->GetComponent<Canvas>()) {
            Rect area = ParentArea();
            return area;
        }
        return CanvasRectIn(ParentArea());
    }
    return CanvasRectIn(parent->CanvasRect());
}

}  // namespace engine
