#pragma once
// Ties one script table to one scene object: creates the table from the
// configured module and class (or takes one from scripts), injects the
// object's LuaProperty values, and forwards the life cycle to the table's
// "Awake", "OnShow", "OnStart", "OnHide" and "OnDestroy" (each optional).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bind/LuaFunction.h"
#include "bind/LuaTable.h"
#include "shell/app/Base.h"

class LuaBehaviour : public Base {
public:
    std::string_view TypeName() const override { return "LuaBehaviour"; }

    std::string LuaFilePath;   // module to require; empty: scripts call Init(table)
    std::string LuaClassName;  // global class whose ".new" makes the table
    std::vector<bindings::LuaFunction> mLuaFunctions;  // declared for scripts; unused

    const bindings::LuaTable& LuaObject() const { return mLuaObject; }

    // Binds from LuaFilePath and LuaClassName. A missing module throws (the
    // loader's message); a missing ".new" or a result that is not a table is
    // logged ("Lua function {0} not exists" for the former) and binds null.
    void Init();
    // Binds `luaTable` (replacing any earlier table without disposing it),
    // injects the properties in component order, then calls "Awake".
    void Init(bindings::LuaTable luaTable);

    // Calls table.funcName(table[, arg]) when a table is bound and the field
    // is a function; otherwise nothing.
    void CallLuaFunction(std::string_view funcName) const;
    template <class A>
    void CallLuaFunction(std::string_view funcName, A&& arg) const {
        if (bindings::LuaFunction f = Method(funcName); f != nullptr) f.Call(mLuaObject, std::forward<A>(arg));
    }

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bindings::LuaFunction Method(std::string_view funcName) const;
    bindings::LuaTable mLuaObject;
};
