#pragma once
// Bound to a control's event on the object template (a button press, by
// the operation name "eventHandler"): tells the scripts through
// "CSCall_LuaEventHandler"(eventName, eventTag).
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/MessageReceiver.h"

class UIEvent : public engine::Behaviour, public engine::MessageReceiver {
public:
    std::string_view TypeName() const override { return "UIEvent"; }

    std::string eventName;
    std::string eventTag;

    void eventHandler();
    bool ReceiveMessage(std::string_view name, const engine::MessageArgs& args) override;
};
