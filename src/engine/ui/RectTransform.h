#pragma once
// The rectangle of a UI object inside its parent's rectangle. Sits on a scene
// object next to its Transform; the parent is the Transform's parent.
//
// Coordinates are y-up, in canvas units: (0,0) is the bottom-left corner of the
// parent. Anchors are fractions of the parent's rectangle; the offsets move the
// corners away from the anchors:
//   corner min = parent min + anchorMin * parent size + offsetMin
//   corner max = parent min + anchorMax * parent size + offsetMax
// The pivot (a fraction of the own rectangle) is the point anchoredPosition
// places, relative to the anchors' reference point.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class RectTransform : public Component {
public:
    std::string_view TypeName() const override { return "RectTransform"; }

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    // Position of the pivot relative to the anchors' reference point.
    Vector2 anchoredPosition{};
    // Size minus the part the anchors stretch (the full size when both anchors meet).
    Vector2 sizeDelta{100, 100};

    Vector2 OffsetMin() const;
    Vector2 OffsetMax() const;
    void SetOffsetMin(Vector2 offset);
    void SetOffsetMax(Vector2 offset);
    // Places all four corners relative to the anchors in one go.
    void SetOffsets(Vector2 offsetMin, Vector2 offsetMax);
    // Sets both anchors to one point.
    void SetAnchors(Vector2 min, Vector2 max) { anchorMin = min; anchorMax = max; }
    // Fills the parent: anchors at the corners, zero offsets.
    void Stretch();

    enum class Axis { Horizontal, Vertical };
    // Gives the rectangle this size along an axis, whatever the anchors stretch.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The parent's RectTransform, or null for the root of a UI tree.
    RectTransform* ParentRect() const;
    // The rectangle this one lays out in: the parent's, or for a root the
    // canvas size of a Canvas on the same object (empty when there is none).
    Rect ParentArea() const;
    // Own rectangle relative to the pivot (its x, y are -pivot * size).
    Rect LocalRect() const;
    // Own rectangle in the coordinates of the root of the UI tree.
    Rect CanvasRect() const;
    Vector2 Size() const { return LocalRect().Size(); }

private:
    Rect CanvasRectIn(const Rect& parentArea) const;
};

}  // namespace engine
