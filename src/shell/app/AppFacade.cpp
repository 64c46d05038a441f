/*
 * Creates the application's managers and gives typed access to them by name. RegisterManagers adds
 * them one after another; StartUp does the same and then sends the game manager to its first
 * state. The static accessors look up the manager under its ManagerName key, so they are of use
 * only after registration.
 */
#include "shell/app/AppFacade.h"

#include "shell/app/EventManager.h"
#include "shell/app/GameManager.h"
#include "shell/app/ManagerName.h"
#include "shell/jobs/DatabaseManager.h"
#include "shell/jobs/ThreadManager.h"
#include "shell/net/NetworkManager.h"
#include "shell/resources/LoadManager.h"
#include "shell/resources/ResourceManager.h"
#include "shell/script/LuaManager.h"
#include "shell/script/SoundManager.h"
#include "shell/script/TimerManager.h"
#include "shell/update/VersionManager.h"

bool AppFacade::isShuttingDown = false;

AppFacade& AppFacade::Instance() {
    static AppFacade instance;  // created on first use, never replaced
    return instance;
}

// The order matters: while a manager's OnCreate runs, those listed above it are registered and
// those below it are not. A manager that needs another one during creation has to be listed after
// it.
void AppFacade::RegisterManagers() {
    // Registry order; each manager's OnCreate runs before the next is added.
    AddManager<VersionManager>(ManagerName::Version);
    AddManager<LuaManager>(ManagerName::Lua);
    AddManager<NetworkManager>(ManagerName::Network);
    AddManager<SoundManager>(ManagerName::Sound);
    AddManager<TimerManager>(ManagerName::Timer);
    AddManager<ResourceManager>(ManagerName::Resource);
    AddManager<GameManager>(ManagerName::Game);
    AddManager<ThreadManager>(ManagerName::Thread);
    AddManager<EventManager>(ManagerName::Event);
    AddManager<DatabaseManager>(ManagerName::Database);
}

void AppFacade::StartUp() {
    isShuttingDown = false;
    RegisterManagers();
    // Set before the state change so that the first procedure already finds it on.
    LoadManager::useDownloadData = true;
    // gameManager() is null until RegisterManagers has run, so this call must stay after it.
    gameManager()->ChangeState("ProcUpdateClient", std::nullopt, {});
}

// The key and the type in each accessor must match the pair used in RegisterManagers.
GameManager* AppFacade::gameManager() { return GetManager<GameManager>(ManagerName::Game); }
LuaManager* AppFacade::luaManager() { return GetManager<LuaManager>(ManagerName::Lua); }
SoundManager* AppFacade::soundManager() { return GetManager<SoundManager>(ManagerName::Sound); }
NetworkManager* AppFacade::networkManager() { return GetManager<NetworkManager>(ManagerName::Network); }
EventManager* AppFacade::eventManager() { return GetManager<EventManager>(ManagerName::Event); }
TimerManager* AppFacade::timerManager() { return GetManager<TimerManager>(ManagerName::Timer); }
ResourceManager* AppFacade::resourceManager() { return GetManager<ResourceManager>(ManagerName::Resource); }
ThreadManager* AppFacade::threadManager() { return GetManager<ThreadManager>(ManagerName::Thread); }
DatabaseManager* AppFacade::databaseManager() { return GetManager<DatabaseManager>(ManagerName::Database); }
VersionManager* AppFacade::versionManager() { return GetManager<VersionManager>(ManagerName::Version); }
