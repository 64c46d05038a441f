#pragma once
// Operations that animation events name: each passes the event's parameter
// to the script function "EVTM.dispatch" with LuaEventKey, while active.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/MessageReceiver.h"

class AnimEventCallLua : public engine::Behaviour, public engine::MessageReceiver {
public:
    std::string_view TypeName() const override { return "AnimEventCallLua"; }

    std::string LuaEventKey;
    bool active = false;

    void DispatchInt(int value);
    void DispatchFloat(float value);
    void DispatchString(const std::string& value);
    void DispatchObj(engine::Object* value);

    // "DispatchInt", "DispatchFloat", "DispatchString", "DispatchObj".
    bool ReceiveMessage(std::string_view name, const engine::MessageArgs& args) override;

private:
    template <class V>
    void Dispatch(const V& value) const;
};
