#pragma once
// One thing the immediate-mode GUI drew during a pass, as tests and tools read it.
#include <string>

#include "engine/core/Color.h"
#include "engine/ui/Rect.h"

namespace engine {

enum class GuiKind { Label, Button, Box, Group, ScrollView };

struct GuiRecord {
    GuiKind kind = GuiKind::Label;
    Rect rect;              // screen pixels, origin top-left, y down
    std::string text;
    Color tint;             // Gui::color when it was drawn
    Color textColor;        // from its style
    int fontSize = 0;       // effective size, never 0
    bool visible = true;    // false when wholly outside the enclosing group or scroll view
    bool clicked = false;   // a button that took a click this pass
};

}  // namespace engine
