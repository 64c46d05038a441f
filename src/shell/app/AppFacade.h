#pragma once
#include "shell/app/Facade.h"

class DatabaseManager;
class EventManager;
class GameManager;
class LuaManager;
class NetworkManager;
class ResourceManager;
class SoundManager;
class ThreadManager;
class TimerManager;
class VersionManager;

// The application's facade: creates the managers in a fixed order and offers
// one typed accessor per manager (null before StartUp).
class AppFacade : public Facade {
public:
    static AppFacade& Instance();

    // False after StartUp; true once the application is about to quit.
    static bool isShuttingDown;

    // Registers the ten managers in registry order, then asks for "ProcUpdateClient".
    void StartUp();
    // The same managers in the same order, without anything else (battle editor).
    void RegisterManagers();

    static GameManager* gameManager();
    static LuaManager* luaManager();
    static ResourceManager* resourceManager();
    static SoundManager* soundManager();
    static NetworkManager* networkManager();
    static VersionManager* versionManager();
    static ThreadManager* threadManager();
    static EventManager* eventManager();
    static TimerManager* timerManager();
    static DatabaseManager* databaseManager();

private:
    AppFacade() = default;
};
