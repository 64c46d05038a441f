#pragma once
// A widget that calls its click listeners when clicked: by a pointer (press
// and release on it, no drag between) or by Click().
#include <string_view>

#include "engine/ui/PointerHandlers.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public Selectable, public PointerClickHandler {
public:
    std::string_view TypeName() const override { return "Button"; }

    UiEvent<> onClick;

    // A press as the pointer system delivers it (and as tests trigger it):
    // ignored, and false, while the button is not interactable.
    bool Click();
    void OnPointerClick(PointerEventData& e) override {
        if (Click()) e.used = true;
    }
};

}  // namespace engine
