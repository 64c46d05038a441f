#pragma once
namespace engine {

// A fixed size for one automatically placed GUI control.
struct GuiLayoutOptions {
    float width = 0;   // 0: from the content (or the group's width in a vertical group)
    float height = 0;  // 0: from the content
};

}  // namespace engine
