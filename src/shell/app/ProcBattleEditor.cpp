/*
 * Starts the battle editor's script in a routine on the GameManager, and does nothing when there
 * is none.
 */
#include "shell/app/ProcBattleEditor.h"

#include "shell/app/AppFacade.h"
#include "shell/app/GameManager.h"
#include "shell/app/ScriptStart.h"

void ProcBattleEditor::onBegin(const ProcParams&) {
    if (auto* gm = AppFacade::gameManager()) gm->StartRoutine(DoBegin());
}

engine::Routine<> ProcBattleEditor::DoBegin() {
    co_await ScriptStart::Run("BattleEditorMain.lua", ScriptStart::Global::IsTest);
}
