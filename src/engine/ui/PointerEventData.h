#pragma once
// What one pointer (a finger or the mouse) is doing, handed to every pointer
// handler: where it is and was pressed, what it pressed, what it is over,
// what it drags. A handler sets `used` to tell later handlers it was taken.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class SceneObject;

struct PointerEventData {
    int pointerId = 0;        // finger id, or -1 - button for the mouse
    int button = 0;           // 0 left (and touches), 1 right, 2 middle
    Vector2 position{};       // screen pixels from the lower-left
    Vector2 delta{};          // since the last frame
    Vector2 pressPosition{};
    Vector2 scrollDelta{};
    int clickCount = 0;
    double clickTime = 0;     // unscaled time of the last click
    Ref<SceneObject> pointerPress;   // the object that took the press
    Ref<SceneObject> pointerEnter;   // the nearest object under the pointer
    Ref<SceneObject> pointerDrag;    // the object that may be or is dragged
    Ref<SceneObject> rawPointerPress;  // the object pressed, handler or not
    std::vector<Ref<SceneObject>> hovered;  // entered and not yet exited
    bool dragging = false;
    bool eligibleForClick = false;
    bool used = false;
};

}  // namespace engine
