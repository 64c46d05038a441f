// Script access to engine/input: the Input table and touches.
#include <string_view>

#include "bind/Class.h"
#include "bind/Enum.h"
#include "bind/engine/EngineBindings.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace bindings {

// Binds the touch types first, then the Input table, whose functions read the world's input at
// each call.
void BindInput(lua_State* L, engine::World& world) {
    using engine::Touch;
    using engine::TouchPhase;
    // Gives scripts names for the values that a touch's phase property returns.
    Enum<TouchPhase>(L, "TouchPhase")
        .Value("Began", TouchPhase::Began)
        .Value("Moved", TouchPhase::Moved)
        .Value("Stationary", TouchPhase::Stationary)
        .Value("Ended", TouchPhase::Ended)
        .Value("Canceled", TouchPhase::Canceled);
    // Touches reach scripts as copies of the frame's record: read-only.
    Class<Touch>(L, "Touch")
        .Property("fingerId", [](Touch& t) { return t.fingerId; })
        .Property("position", [](Touch& t) { return t.position; })
        .Property("deltaPosition", [](Touch& t) { return t.deltaPosition; })
        .Property("phase", [](Touch& t) { return t.phase; })
        .Property("tapCount", [](Touch& t) { return t.tapCount; });

    // Looked up once and captured by each lambda below, so this Input must stay at the same
    // address for as long as scripts can call them.
    engine::Input* in = &engine::Input::Of(world);
    Class<engine::Input>(L, "Input")
        .StaticProperty("touchCount", [in] { return static_cast<int>(in->Touches().size()); })
        .Static("GetTouch",
                [in](int index) {
                    // Indices run from 0 to touchCount - 1: with 2 touches, 0 and 1 pass and 2
                    // throws. Negatives are caught before the cast, which would wrap -1 to a huge
                    // value.
                    if (index < 0 || static_cast<std::size_t>(index) >= in->Touches().size())
                        throw std::out_of_range("touch index " + std::to_string(index) + " out of range (" +
                                                std::to_string(in->Touches().size()) + " touches)");
                    // The lambda's deduced return type is a plain value, so the touch is copied
                    // out and a script may keep it after the list changes.
                    return in->Touches()[static_cast<std::size_t>(index)];
                })
        .StaticProperty("mousePosition", [in] { return in->MousePosition(); })
        .Static("GetMouseButton", [in](int button) { return in->GetMouseButton(button); })
        .Static("GetMouseButtonDown", [in](int button) { return in->GetMouseButtonDown(button); })
        .Static("GetMouseButtonUp", [in](int button) { return in->GetMouseButtonUp(button); })
        .StaticProperty("mouseScrollDelta", [in] { return in->MouseScrollDelta(); })
        .StaticProperty("inputString", [in] { return in->InputString(); })
        .Static("GetKey", [in](std::string_view key) { return in->GetKey(key); })
        .Static("GetKeyDown", [in](std::string_view key) { return in->GetKeyDown(key); })
        .Static("GetKeyUp", [in](std::string_view key) { return in->GetKeyUp(key); })
        .StaticProperty("acceleration", [in] { return in->Acceleration(); });
}

}  // namespace bindings
