#pragma once
// A widget that calls its click listeners when pressed.
#include <string_view>

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public Selectable {
public:
    std::string_view TypeName() const override { return "Button"; }

    UiEvent<> onClick;

    // A press as the pointer system delivers it (and as tests trigger it):
    // ignored, and false, while the button is not interactable.
    bool Click();
};

}  // namespace engine
