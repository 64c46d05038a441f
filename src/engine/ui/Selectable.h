#pragma once
// Base of the widgets a player can operate (buttons, sliders).
#include <string_view>

#include "engine/core/Behaviour.h"

namespace engine {

class Selectable : public Behaviour {
public:
    std::string_view TypeName() const override { return "Selectable"; }

    bool interactable = true;
    // Operable now: interactable, enabled and on an object active in the hierarchy.
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
};

}  // namespace engine
