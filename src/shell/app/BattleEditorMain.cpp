/*
 * Starts the battle editor, registering the managers before the state change because gameManager()
 * is null until then.
 */
#include "shell/app/BattleEditorMain.h"

#include "shell/app/AppFacade.h"
#include "shell/app/GameManager.h"
#include "shell/diag/Reporter.h"

void BattleEditorMain::OnStart() {
    Reporter::Open(GetWorld());
    AppFacade::Instance().RegisterManagers();
    AppFacade::gameManager()->ChangeState("ProcBattleEditor", std::nullopt, {});
}
