/*
 * Carries animation events into Lua: ReceiveMessage picks the method by name, and the typed
 * methods all meet in Dispatch, which makes the script call.
 */
#include "shell/script/AnimEventCallLua.h"

#include "shell/script/ScriptState.h"

template <class V>
void AnimEventCallLua::Dispatch(const V& value) const {
    // active starts false, so events are dropped until something sets it.
    if (!active) return;
    ScriptState::Require("AnimEventCallLua").Call("EVTM.dispatch", true, LuaEventKey, value);
}

void AnimEventCallLua::DispatchInt(int value) { Dispatch(value); }
void AnimEventCallLua::DispatchFloat(float value) { Dispatch(value); }
void AnimEventCallLua::DispatchString(const std::string& value) { Dispatch(value); }
void AnimEventCallLua::DispatchObj(engine::Object* value) { Dispatch(value); }

bool AnimEventCallLua::ReceiveMessage(std::string_view name, const engine::MessageArgs& args) {
    if (name == "DispatchInt") DispatchInt(args.intParameter);
    else if (name == "DispatchFloat") DispatchFloat(args.floatParameter);
    else if (name == "DispatchString") DispatchString(args.stringParameter);
    else if (name == "DispatchObj") DispatchObj(args.objectParameter.get());
    else return false;
    // Means the name was known, even if Dispatch dropped the event because active is false.
    return true;
}
