#pragma once
// What the player is doing this frame: touches with finger ids and phases,
// the mouse position and buttons, the wheel, typed text and keys, the tilt.
// One per world (World::Service). Events queued with Queue() (or by a
// source) take effect as the next frame begins, first thing in the frame,
// so every hook of a frame sees the same state.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/InputEvent.h"
#include "engine/input/InputSource.h"
#include "engine/input/Touch.h"

namespace engine {

class World;

class Input {
public:
    explicit Input(World& world);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    static Input& Of(World& world);

    void Queue(InputEvent event) { queued_.push_back(std::move(event)); }
    void AddSource(std::shared_ptr<InputSource> source) { sources_.push_back(std::move(source)); }

    // Touches of this frame, in the order the fingers went down.
    const std::vector<Touch>& Touches() const { return touches_; }
    const Touch* FindTouch(int fingerId) const;

    Vector2 MousePosition() const { return mouse_; }
    // Whether a mouse ever reported (a touch screen has none to hover with).
    bool MousePresent() const { return mousePresent_; }
    bool GetMouseButton(int button) const { return held_.contains(button); }
    bool GetMouseButtonDown(int button) const { return pressed_.contains(button); }
    bool GetMouseButtonUp(int button) const { return released_.contains(button); }
    Vector2 MouseScrollDelta() const { return wheel_; }

    // Typed this frame (UTF-8).
    const std::string& InputString() const { return typed_; }
    bool GetKey(std::string_view key) const { return keysHeld_.contains(std::string(key)); }
    bool GetKeyDown(std::string_view key) const { return keysDown_.contains(std::string(key)); }
    bool GetKeyUp(std::string_view key) const { return keysUp_.contains(std::string(key)); }

    Vector3 Acceleration() const { return tilt_; }

    // Applies what was queued: runs as each frame begins; exposed for tests
    // that drive Input without a frame loop.
    void BeginFrame(std::int64_t frame, double time);

private:
    void Apply(const InputEvent& e);

    World& world_;
    bool transient_ = false;  // something of this frame must be cleared at the next
    std::vector<std::shared_ptr<InputSource>> sources_;
    std::vector<InputEvent> queued_;
    std::vector<Touch> touches_;
    std::map<int, Vector2> lastTouchPosition_;
    Vector2 mouse_{};
    bool mousePresent_ = false;
    std::set<int> held_, pressed_, released_;
    Vector2 wheel_{};
    std::string typed_;
    std::set<std::string, std::less<>> keysHeld_, keysDown_, keysUp_;
    Vector3 tilt_{0, 0, -1};
};

}  // namespace engine
