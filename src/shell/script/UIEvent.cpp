/*
 * Maps the one message name "eventHandler" to the script call; for another name it returns false,
 * untouched.
 */
#include "shell/script/UIEvent.h"

#include "shell/script/ScriptState.h"

void UIEvent::eventHandler() { ScriptState::Require("UIEvent").Call("CSCall_LuaEventHandler", false, eventName, eventTag); }

bool UIEvent::ReceiveMessage(std::string_view name, const engine::MessageArgs&) {
    if (name != "eventHandler") return false;
    eventHandler();
    return true;
}
