/*
 * Keeps one world's input state and renews it at the start of each frame. The constructor installs
 * BeginFrame as the world's input pass, which Step runs ahead of hooks and behaviours. BeginFrame
 * clears what lasts a single frame, lets the sources feed, then puts the queued events through
 * Apply in order. Held keys, held buttons and live touches carry over, while presses, releases,
 * wheel and text do not.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

Input::Input(World& world) : world_(world) {
    world_.SetInputPass([this] { BeginFrame(world_.Time().frameCount, world_.Time().unscaledTime); });
}

// The pass captures this object, so it must not stay set after it is gone.
Input::~Input() { world_.SetInputPass(nullptr); }

Input& Input::Of(World& world) { return world.Service<Input>(); }

const Touch* Input::FindTouch(int fingerId) const {
    for (const Touch& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

void Input::BeginFrame(std::int64_t frame, double time) {
    // A frame with nothing queued after one with nothing held changes nothing.
    if (!transient_ && queued_.empty() && sources_.empty()) return;
    // What ended last frame is gone; what stayed is stationary until it moves.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    pressed_.clear();
    released_.clear();
    keysDown_.clear();
    keysUp_.clear();
    wheel_ = {};
    typed_.clear();
    // Sources feed before the queue is taken, so an event they queue counts in this frame.
    for (const auto& s : sources_) s->Feed(*this, frame, time);
    std::vector<InputEvent> events = std::move(queued_);
    queued_.clear();
    for (const InputEvent& e : events) Apply(e);
    // Tells the next BeginFrame whether there is anything to clear. A resting touch counts too.
    transient_ = !touches_.empty() || !pressed_.empty() || !released_.empty() || !keysDown_.empty() ||
                 !keysUp_.empty() || !typed_.empty() || wheel_.x != 0 || wheel_.y != 0;
}

void Input::Apply(const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::TouchDown: {
            // A finger that is already down is moved instead: events may be lost, state must not.
            if (Touch* t = const_cast<Touch*>(FindTouch(e.finger))) {
                t->deltaPosition = t->deltaPosition + (e.position - t->position);
                t->position = e.position;
                if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
                break;
            }
            touches_.push_back({e.finger, e.position, {}, TouchPhase::Began, 1});
            break;
        }
        case K::TouchMove:
        case K::TouchUp:
        case K::TouchCancel: {
            Touch* t = const_cast<Touch*>(FindTouch(e.finger));
            if (!t) break;  // a finger that never went down
            // Moves within one frame add up: from 10 to 14 and on to 20 gives a delta of 10.
            t->deltaPosition = t->deltaPosition + (e.position - t->position);
            t->position = e.position;
            // A touch that moves in the frame it went down stays Began, so its start is not
            // missed.
            if (e.kind == K::TouchUp) t->phase = TouchPhase::Ended;
            else if (e.kind == K::TouchCancel) t->phase = TouchPhase::Canceled;
            else if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
            break;
        }
        case K::MouseMove:
            mouse_ = e.position;
            mousePresent_ = true;
            break;
        case K::MouseDown:
            mouse_ = e.position;
            mousePresent_ = true;
            // Only the change from up to down is a press. A click that goes down and up within one
            // frame lands in both pressed_ and released_.
            if (held_.insert(e.button).second) pressed_.insert(e.button);
            break;
        case K::MouseUp:
            mouse_ = e.position;
            mousePresent_ = true;
            if (held_.erase(e.button)) released_.insert(e.button);
            break;
        case K::Wheel: wheel_ = wheel_ + e.delta; break;
        case K::KeyDown:
            // Repeated downs of a held key are ignored here, and so is an up without a down below.
            if (keysHeld_.insert(e.key).second) keysDown_.insert(e.key);
            break;
        case K::KeyUp:
            if (keysHeld_.erase(e.key)) keysUp_.insert(e.key);
            break;
        case K::Text: typed_ += e.text; break;
        case K::Tilt: tilt_ = e.tilt; break;
    }
}

}  // namespace engine
