/*
 * Binds a script table to a scene object and calls its methods by name. OnCreate leads to Init()
 * when a path is configured, and that ends in Init(table), which scripts may also call directly.
 * Later notifications go through Method, so an object with no bound table ignores them.
 */
#include "shell/script/LuaBehaviour.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "shell/script/LuaProperty.h"
#include "shell/script/ScriptState.h"

void LuaBehaviour::OnCreate() {
    // A table that is already bound is kept; running Init here would replace it.
    if (!LuaFilePath.empty() && mLuaObject == nullptr) Init();
}

void LuaBehaviour::Init() {
    bindings::LuaState& lua = ScriptState::Require("LuaBehaviour.Init");
    lua.Require(LuaFilePath);
    bindings::LuaRef made = lua.Invoke<bindings::LuaRef>(LuaClassName + ".new", true);
    // Null is let through without a message here; this branch is for results of the wrong type.
    if (made != nullptr && made.Type() != LUA_TTABLE) {
        engine::Log::Error(LuaClassName + ".new did not return a table (object '" + GetSceneObject()->Name() + "')");
        // Dropping the value makes the table below null, so injection and "Awake" are skipped.
        made = {};
    }
    Init(bindings::LuaTable(std::move(made)));
}

void LuaBehaviour::Init(bindings::LuaTable luaTable) {
    mLuaObject = std::move(luaTable);
    // Injection comes before "Awake" so that the script can already read the configured fields
    // there.
    if (mLuaObject != nullptr)
        for (LuaProperty* p : GetSceneObject()->GetComponents<LuaProperty>()) p->Inject(mLuaObject);
    CallLuaFunction("Awake", GetSceneObject());
}

bindings::LuaFunction LuaBehaviour::Method(std::string_view funcName) const {
    if (mLuaObject == nullptr) return {};
    // Taken as a plain reference first, so its type can be tested before it is wrapped as a
    // function.
    bindings::LuaRef field = mLuaObject.Get<bindings::LuaRef>(funcName);
    return field.Type() == LUA_TFUNCTION ? bindings::LuaFunction(std::move(field)) : bindings::LuaFunction{};
}

void LuaBehaviour::CallLuaFunction(std::string_view funcName) const {
    if (bindings::LuaFunction f = Method(funcName); f != nullptr) f.Call(mLuaObject);
}

void LuaBehaviour::OnEnable() { CallLuaFunction("OnShow"); }
void LuaBehaviour::OnStart() { CallLuaFunction("OnStart"); }
void LuaBehaviour::OnDisable() { CallLuaFunction("OnHide"); }

void LuaBehaviour::OnDestroy() {
    // The reference goes even when the script's OnDestroy fails.
    struct Release {
        bindings::LuaTable& table;
        ~Release() {
            table.Dispose();
            table = {};
        }
    } release{mLuaObject};
    CallLuaFunction("OnDestroy");
}
