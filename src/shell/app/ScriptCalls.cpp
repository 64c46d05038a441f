/*
 * Forwards calls to the scripts, the resource manager and the frame statistics, looking up the
 * managers anew at each call instead of keeping pointers. Everything bound for Lua goes through
 * one check for a live state and is dropped without it. The controller receives callbacks built on
 * the same lookups, so they can be connected before the scripts run.
 */
#include "shell/app/ScriptCalls.h"

#include "bind/AnyValue.h"
#include "shell/app/AppFacade.h"
#include "shell/app/Ctrl.h"
#include "shell/app/LuaProc.h"
#include "shell/diag/FPSCalculator.h"
#include "shell/resources/ResourceManager.h"
#include "shell/script/LuaManager.h"

namespace {
// A registered manager may still have no Lua state, so both are tested.
LuaManager* LiveLua() {
    LuaManager* lm = AppFacade::luaManager();
    return lm && lm->lua() ? lm : nullptr;
}
}  // namespace

void ScriptCalls::CallGlobal(const std::string& name) {
    if (auto* lm = LiveLua()) lm->Call(name, false);
}

void ScriptCalls::CallGlobal(const std::string& name, bool arg) {
    if (auto* lm = LiveLua()) lm->Call(name, false, arg);
}

void ScriptCalls::ConnectProcedures(Ctrl& ctrl) {
    ctrl.SetScriptProcFinder([](const std::string& type) -> std::shared_ptr<Proc> {
        LuaManager* lm = LiveLua();
        if (!lm) return nullptr;
        auto table = lm->Invoke<bindings::LuaTable>(type + ".new", false);
        // Anything but a table means the scripts define no such procedure, and the finder answers
        // null.
        if (table.Type() != LUA_TTABLE) return nullptr;
        return std::make_shared<LuaProc>(std::move(table));
    });
    ctrl.SetSceneLoader(&ScriptCalls::LoadScene);
}

void ScriptCalls::RelayEvent(const std::variant<int, std::string>& id, const std::any& param) {
    LuaManager* lm = LiveLua();
    if (!lm) return;
    if (id.index() == 0)
        lm->Call("EVTM.dispatch", false, std::get<0>(id), param);
    else
        lm->Call("EVTM.dispatch", false, std::get<1>(id), param);
}

void ScriptCalls::FeedFrameStatistics(float unscaledDeltaTime) { FPSCalculator::Instance().Tick(unscaledDeltaTime); }

void ScriptCalls::LoadScene(const std::string& name, bool isAdditive) {
    if (auto* rm = AppFacade::resourceManager()) rm->LoadScene(name, isAdditive);
}
