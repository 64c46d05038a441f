/*
 * Closes the network channels before queuing the script start as a routine on the game manager,
 * and dispatches "ui_lua_start" on leaving; an absent manager makes its step a no-op.
 */
#include "shell/app/ProcInit.h"

#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"
#include "shell/app/GameManager.h"
#include "shell/app/ScriptStart.h"

void ProcInit::onBegin(const ProcParams&) {
    ScriptStart::CloseNetwork();
    if (auto* gm = AppFacade::gameManager()) gm->StartRoutine(DoBegin());
}

engine::Routine<> ProcInit::DoBegin() {
    co_await ScriptStart::Run("Main.lua", ScriptStart::Global::BundleID);
}

void ProcInit::onEnd() {
    if (auto* em = AppFacade::eventManager()) em->DispatchEvent(std::string("ui_lua_start"));
}
