#pragma once
// How an immediate-mode GUI control draws its text.
#include "engine/core/Color.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

struct GuiStyle {
    static constexpr int DefaultFontSize = 14;

    Color textColor = Color::White();
    int fontSize = 0;  // 0: DefaultFontSize
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = false;

    int EffectiveFontSize() const { return fontSize > 0 ? fontSize : DefaultFontSize; }
};

}  // namespace engine
