#pragma once
// Fills the object's text component (its rich text one when it has no plain
// one) with the scripts' localised text for textId (through
// "LanModel.GetTextByID"), when created and when asked again.
#include <cstdint>

#include "engine/core/Behaviour.h"

class UITextIdToString : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "UITextIdToString"; }

    std::int32_t textId = 0;  // 0: none, the text stays as it is

    // Nothing for textId 0 or an object with neither text component.
    void SetText();
    void OnCreate() override { SetText(); }
};
