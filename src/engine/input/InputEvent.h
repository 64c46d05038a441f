#pragma once
// One thing a player did, as the player, a test or a replay file hands it to
// Input: a finger, the mouse, the wheel, a key, typed text or the tilt.
#include <string>

#include "engine/core/Math.h"

namespace engine {

struct InputEvent {
    enum class Kind { TouchDown, TouchMove, TouchUp, TouchCancel, MouseMove, MouseDown, MouseUp, Wheel, KeyDown, KeyUp, Text, Tilt };
    Kind kind = Kind::MouseMove;
    Vector2 position{};   // screen pixels from the lower-left (touches, mouse)
    int finger = 0;       // touches
    int button = 0;       // mouse: 0 left, 1 right, 2 middle
    Vector2 delta{};      // wheel
    std::string key;      // keys: "a", "return", "backspace", "escape", "left"...
    std::string text;     // typed text (UTF-8)
    Vector3 tilt{};       // acceleration in g

    static InputEvent Touch(Kind kind, int finger, Vector2 position) {
        InputEvent e;
        e.kind = kind;
        e.finger = finger;
        e.position = position;
        return e;
    }
    static InputEvent Mouse(Kind kind, Vector2 position, int button = 0) {
        InputEvent e;
        e.kind = kind;
        e.position = position;
        e.button = button;
        return e;
    }
    static InputEvent Key(Kind kind, std::string key) {
        InputEvent e;
        e.kind = kind;
        e.key = std::move(key);
        return e;
    }
    static InputEvent Typed(std::string text) {
        InputEvent e;
        e.kind = Kind::Text;
        e.text = std::move(text);
        return e;
    }
    static InputEvent Scroll(Vector2 delta) {
        InputEvent e;
        e.kind = Kind::Wheel;
        e.delta = delta;
        return e;
    }
};

}  // namespace engine
