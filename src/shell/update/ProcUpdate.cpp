/*
 * Runs the patch step as a coroutine on the GameManager: onBegin destroys the Lua state and starts
 * it, and success leads to "ProcInit". Without a GameManager nothing starts.
 */
#include "shell/update/ProcUpdate.h"

#include "engine/core/Log.h"
#include "shell/app/AppFacade.h"
#include "shell/app/GameManager.h"
#include "shell/app/ManagerName.h"
#include "shell/script/LuaManager.h"
#include "shell/update/VersionManager.h"

void ProcUpdate::onBegin(const ProcParams&) {
    Instance = this;
    if (auto* lua = Facade::GetManager<LuaManager>(ManagerName::Lua)) lua->DestroyLua();
    StartUpdate();
}

void ProcUpdate::StartUpdate() {
    if (GameManager* game = AppFacade::gameManager()) game->StartRoutine(DoStartUpdate());
}

engine::Routine<> ProcUpdate::DoStartUpdate() {
    auto* versions = Facade::GetManager<VersionManager>(ManagerName::Version);
    if (!versions) {
        engine::Log::Error("ProcUpdate: no Versionmanager is registered");
        co_return;
    }
    const bool ok = co_await versions->StartUpdateVersion();
    // No state change happens here, so Instance stays set and StartUpdate can run the whole step
    // again.
    if (!ok) co_return;  // a dialog is showing
    VersionManager::Dispatch(VersionManager::Message::Finish);
    if (GameManager* game = AppFacade::gameManager()) game->ChangeState("ProcInit", std::nullopt, {});
}
