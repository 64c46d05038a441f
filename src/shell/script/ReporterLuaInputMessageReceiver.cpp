/*
 * Turns one named message into a DoString call on the shared Lua state, and answers false to any
 * other message name.
 */
#include "shell/script/ReporterLuaInputMessageReceiver.h"

#include "shell/script/ScriptState.h"

void ReporterLuaInputMessageReceiver::OnDoLua(const std::string& lua) {
    ScriptState::Require("ReporterLuaInputMessageReceiver").DoString(lua, "ReporterLuaInput");
}

bool ReporterLuaInputMessageReceiver::ReceiveMessage(std::string_view name, const engine::MessageArgs& args) {
    if (name != "OnDoLua") return false;
    OnDoLua(args.stringParameter);
    return true;
}
