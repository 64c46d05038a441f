#pragma once
// Runs the text typed into the in-game log viewer's Lua line, which the
// viewer sends to its receivers as the message "OnDoLua".
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/MessageReceiver.h"

class ReporterLuaInputMessageReceiver : public engine::Behaviour, public engine::MessageReceiver {
public:
    std::string_view TypeName() const override { return "ReporterLuaInputMessageReceiver"; }

    // DoString with the chunk name "ReporterLuaInput"; a script error throws.
    void OnDoLua(const std::string& lua);
    bool ReceiveMessage(std::string_view name, const engine::MessageArgs& args) override;
};
