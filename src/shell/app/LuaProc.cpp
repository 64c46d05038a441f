/*
 * Runs a Lua table as a procedure, with all four operations going through CallLuaFunction.
 */
#include "shell/app/LuaProc.h"

#include "bind/AnyValue.h"
#include "bind/LuaFunction.h"

LuaProc::LuaProc(bindings::LuaTable luaProc) : Proc("LuaProc"), mLuaObject(std::move(luaProc)) {}

std::string LuaProc::type() const { return mLuaObject.GetStringField("__cname"); }

void LuaProc::CallLuaFunction(const std::string& funcName, const ProcParams& args) {
    if (mLuaObject == nullptr) return;
    // Looked up on each call, so a function replaced in the table takes effect the next time.
    auto fn = mLuaObject.Get<bindings::LuaRef>(funcName);
    if (fn.Type() != LUA_TFUNCTION) return;
    bindings::LuaFunction(std::move(fn)).Call(mLuaObject, args);
}

void LuaProc::onBegin(const ProcParams& additionalParams) { CallLuaFunction("onBegin", additionalParams); }
void LuaProc::process() { CallLuaFunction("process", {}); }
void LuaProc::fixedUpdate() { CallLuaFunction("fixedUpdate", {}); }

void LuaProc::onEnd() {
    CallLuaFunction("onEnd", {});
    // Released last, as the onEnd call still needs the table.
    mLuaObject.Dispose();
}
