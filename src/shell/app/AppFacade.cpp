#include "shell/app/AppFacade.h"

#include "shell/app/EventManager.h"
#include "shell/app/GameManager.h"
#include "shell/app/ManagerName.h"

bool AppFacade::isShuttingDown = false;

AppFacade& AppFacade::Instance() {
    static AppFacade instance;  // created on first use, never replaced
    return instance;
}

void AppFacade::RegisterManagers() {
    // Registry order; each manager's OnCreate runs before the next is added.
    AddManager<GameManager>(ManagerName::Game);
    AddManager<EventManager>(ManagerName::Event);
}

void AppFacade::StartUp() {
    isShuttingDown = false;
    RegisterManagers();
    gameManager()->ChangeState("ProcUpdateClient", std::nullopt, {});
}

GameManager* AppFacade::gameManager() { return GetManager<GameManager>(ManagerName::Game); }
EventManager* AppFacade::eventManager() { return GetManager<EventManager>(ManagerName::Event); }
