/*
 * Keeps a clamped value and mirrors it in the anchors of a fill rectangle. Changes to the value,
 * the range or the rounding end in Apply, which clamps, stores, stretches the fill and then
 * notifies if asked. Pointer presses and drags arrive through FollowPointer, which turns a
 * position into a 0..1 fraction and hands it to SetNormalizedValue.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Slider::Clamp(float value) const {
    // NaN compares unequal even to itself, so a stored NaN would make Apply report a change on
    // every call.
    if (std::isnan(value)) value = min_;
    // A reversed range (min above max) still clamps between the two ends.
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    value = std::clamp(value, lo, hi);
    if (wholeNumbers_) value = std::round(value);
    return value;
}

void Slider::Apply(float value, bool notify) {
    float clamped = Clamp(value);
    bool changed = clamped != value_;
    value_ = clamped;
    UpdateFill();
    // Comes last so that listeners already see the new value and the updated fill.
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float value) { Apply(value, true); }
void Slider::SetValueWithoutNotify(float value) { Apply(value, false); }

void Slider::SetMinValue(float min) {
    if (std::isnan(min)) return;
    min_ = min;
    Apply(value_, true);
}

void Slider::SetMaxValue(float max) {
    if (std::isnan(max)) return;
    max_ = max;
    Apply(value_, true);
}

void Slider::SetWholeNumbers(bool whole) {
    wholeNumbers_ = whole;
    Apply(value_, true);
}

float Slider::NormalizedValue() const {
    if (max_ == min_) return 0;
    // Holds for a reversed range as well: min 10, max 0 and value 7 give -3 / -10 = 0.3.
    return (value_ - min_) / (max_ - min_);
}

void Slider::SetNormalizedValue(float normalized) {
    if (std::isnan(normalized)) normalized = 0;
    SetValue(min_ + (max_ - min_) * std::clamp(normalized, 0.0f, 1.0f));
}

RectTransform* Slider::FillRect() const {
    SceneObject* o = fillObject.get();
    return o ? o->GetComponent<RectTransform>() : nullptr;
}

void Slider::UpdateFill() {
    RectTransform* fill = FillRect();
    if (!fill) return;
    float t = NormalizedValue();
    Vector2 min = fill->AnchorMin(), max = fill->AnchorMax();
    switch (direction) {
        case Direction::LeftToRight: min.x = 0; max.x = t; break;
        // The fill grows from the far end: at t = 0.25 it spans 0.75 to 1.
        case Direction::RightToLeft: min.x = 1 - t; max.x = 1; break;
        case Direction::BottomToTop: min.y = 0; max.y = t; break;
        case Direction::TopToBottom: min.y = 1 - t; max.y = 1; break;
    }
    fill->SetAnchors(min, max);
}

void Slider::FollowPointer(PointerEventData& e) {
    if (!IsInteractable()) return;
    auto* rect = GetSceneObject()->GetComponent<RectTransform>();
    if (!rect) return;
    Rect r = rect->CanvasRect();
    Canvas* canvas = Canvas::FindInParents(*GetSceneObject());
    Vector2 p = e.position * (canvas ? canvas->scaleFactor : 1.0f);
    // A rectangle without extent gives 0 here instead of a division by zero.
    auto along = [](float v, float min, float size) { return size > 0 ? std::clamp((v - min) / size, 0.0f, 1.0f) : 0.0f; };
    float t = 0;
    switch (direction) {
        case Direction::LeftToRight: t = along(p.x, r.x, r.width); break;
        case Direction::RightToLeft: t = 1 - along(p.x, r.x, r.width); break;
        case Direction::BottomToTop: t = along(p.y, r.y, r.height); break;
        case Direction::TopToBottom: t = 1 - along(p.y, r.y, r.height); break;
    }
    SetNormalizedValue(t);
    e.used = true;
}

}  // namespace engine
