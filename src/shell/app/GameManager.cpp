/*
 * Passes engine callbacks on to the procedure controller and the scripts. OnCreate has to run
 * before state requests, frames and physics steps, since it makes the Ctrl they use without a null
 * check. Each frame feeds the statistics first, then ticks the current procedure.
 */
#include "shell/app/GameManager.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "shell/app/AppFacade.h"
#include "shell/app/ScriptCalls.h"

void GameManager::OnCreate() {
    // The screen never dims or sleeps while the client runs.
    GetWorld().GetApplication().SetSleepTimeout(engine::Application::NeverSleep);
    mCtrl = std::make_unique<Ctrl>(*this);
    ScriptCalls::ConnectProcedures(*mCtrl);
}

void GameManager::ChangeState(const std::string& stateName,
                              const std::optional<std::vector<std::string>>& loadSceneNames,
                              ProcParams additionalParams) {
    mCtrl->changeProc(stateName, loadSceneNames, std::move(additionalParams));
}

std::shared_ptr<Proc> GameManager::CurrentState() const { return mCtrl->CurrProc(); }

std::string GameManager::CurrentStateName() const {
    auto proc = mCtrl->CurrProc();
    // Also thrown between a ChangeState and the frame its procedure begins, when CurrentState
    // gives null.
    if (!proc) throw NullReferenceError("CurrentStateName: no procedure is current");
    return proc->type();
}

void GameManager::OnFrame() {
    // Unscaled time, so a changed time scale does not distort the frame rate.
    ScriptCalls::FeedFrameStatistics(GetWorld().Time().unscaledDeltaTime);
    mCtrl->Update();
}

void GameManager::OnPhysicsStep() { mCtrl->FixedUpdate(); }

void GameManager::OnApplicationFocus(bool focus) { ScriptCalls::CallGlobal("CSCall_OnApplicationFocus", focus); }

void GameManager::OnApplicationPause(bool pause) { ScriptCalls::CallGlobal("CSCall_OnApplicationPause", pause); }

void GameManager::OnApplicationQuit() {
    // Set before the script call, so code run by the quit handler finds the flag raised.
    AppFacade::isShuttingDown = true;
    ScriptCalls::CallGlobal("CSCall_OnApplicationQuit");
}

void GameManager::OnDestroy() { engine::Log::Info("~GameManager was destroyed"); }
