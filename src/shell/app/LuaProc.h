#pragma once
// A procedure written in Lua: a table made by "<name>.new" with the optional
// functions onBegin, process, fixedUpdate and onEnd, called method style with
// a host object array. Its name is the table's "__cname".
#include <string>

#include "bind/LuaTable.h"
#include "shell/app/Proc.h"

class LuaProc : public Proc {
public:
    explicit LuaProc(bindings::LuaTable luaProc);

    std::string type() const override;
    void onBegin(const ProcParams& additionalParams) override;
    void process() override;
    void fixedUpdate() override;
    // Calls onEnd, then lets the table go: this object never runs again.
    void onEnd() override;

    // Calls the table's function `funcName` with (table, args) when it is a function.
    void CallLuaFunction(const std::string& funcName, const ProcParams& args);

    const bindings::LuaTable& LuaObject() const { return mLuaObject; }

    std::string LuaClassName;  // kept for scripts; not used

private:
    bindings::LuaTable mLuaObject;
};
