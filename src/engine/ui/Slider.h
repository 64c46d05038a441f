#pragma once
// A value between a minimum and a maximum, shown by stretching a fill
// rectangle along the slider's direction.
#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Slider : public Selectable, public PointerDownHandler, public DragHandler {
public:
    std::string_view TypeName() const override { return "Slider"; }

    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    // Called with the new value whenever SetValue changes it.
    UiEvent<float> onValueChanged;

    float Value() const { return value_; }
    // Clamps to min..max (rounding when wholeNumbers is set; NaN counts as
    // min); notifies only when the stored value changes.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);

    float MinValue() const { return min_; }
    float MaxValue() const { return max_; }
    // Re-clamps the current value into the new range (with notification).
    void SetMinValue(float min);
    void SetMaxValue(float max);
    bool WholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool whole);

    // 0..1 along the range; 0 when the range is empty.
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);

    Direction direction = Direction::LeftToRight;
    // The object whose RectTransform anchors follow the value; may be unset.
    // Kept as the object so a template can name it before its components exist.
    Ref<SceneObject> fillObject;
    RectTransform* FillRect() const;

    void OnEnable() override { UpdateFill(); }

    // A press or a drag on the slider puts the value where the pointer is
    // along its rectangle (while interactable).
    void OnPointerDown(PointerEventData& e) override { FollowPointer(e); }
    void OnDrag(PointerEventData& e) override { FollowPointer(e); }

private:
    void FollowPointer(PointerEventData& e);
    float Clamp(float value) const;
    void Apply(float value, bool notify);
    void UpdateFill();

    float min_ = 0;
    float max_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
};

}  // namespace engine
