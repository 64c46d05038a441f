#pragma once
// The rectangle of a UI object inside its parent's rectangle. Sits on a scene
// object next to its Transform; the parent is the Transform's parent.
//
// Coordinates are y-up, in canvas units: (0,0) is the bottom-left corner of the
// parent. Anchors are fractions of the parent's rectangle; the offsets move the
// corners away from the anchors:
//   corner min = parent min + anchorMin * parent size + offsetMin
//   corner max = parent min + anchorMax * parent size + offsetMax
// The pivot (a fraction of the own rectangle) is the point the anchored
// position places, relative to the anchors' reference point.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class RectTransform : public Component {
public:
    std::string_view TypeName() const override { return "RectTransform"; }

    Vector2 AnchorMin() const { return anchorMin_; }
    Vector2 AnchorMax() const { return anchorMax_; }
    Vector2 Pivot() const { return pivot_; }
    // Position of the pivot relative to the anchors' reference point.
    Vector2 AnchoredPosition() const { return anchoredPosition_; }
    // Size minus the part the anchors stretch (the full size when both anchors meet).
    Vector2 SizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vector2 v) { Change(anchorMin_, v); }
    void SetAnchorMax(Vector2 v) { Change(anchorMax_, v); }
    void SetPivot(Vector2 v) { Change(pivot_, v); }
    void SetAnchoredPosition(Vector2 v) { Change(anchoredPosition_, v); }
    void SetSizeDelta(Vector2 v) { Change(sizeDelta_, v); }

    Vector2 OffsetMin() const;
    Vector2 OffsetMax() const;
    void SetOffsetMin(Vector2 offset);
    void SetOffsetMax(Vector2 offset);
    // Places all four corners relative to the anchors in one go.
    void SetOffsets(Vector2 offsetMin, Vector2 offsetMax);
    // Sets both anchors.
    void SetAnchors(Vector2 min, Vector2 max) {
        Change(anchorMin_, min);
        Change(anchorMax_, max);
    }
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
    // The four corners in world space (lower-left, upper-left, upper-right,
    // lower-right): the local rectangle through the object's transform.
    std::array<Vector3, 4> WorldCorners() const;

    // Both rectangles are cached. Changing a field here, the parent's
    // rectangle, the parent itself or the canvas size marks this rectangle
    // and every one below it dirty; reads and the frame's layout pass
    // rebuild only what is dirty.
    bool IsDirty() const { return dirty_; }
    // Counts the rebuilds: a holder of something that follows from the
    // hierarchy above (the nearest canvas) knows to look again when it moves.
    std::uint32_t Version() const { return version_; }
    void MarkDirty();
    // Rebuilds this rectangle and the dirty ones below it (the layout pass);
    // returns how many were rebuilt.
    int RebuildDirty();

    void OnAttached() override;
    void OnRemoving() override;
    void OnTransformParentChanged() override { MarkDirty(); }

private:
    void Change(Vector2& field, Vector2 value) {
        if (field == value) return;
        field = value;
        MarkDirty();
    }
    void Rebuild() const;
    void MarkChildrenDirty() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{};
    Vector2 sizeDelta_{100, 100};

    mutable bool dirty_ = true;
    mutable std::uint32_t version_ = 0;
    mutable Rect localRect_;
    mutable Rect canvasRect_;
};

}  // namespace engine
