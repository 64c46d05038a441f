#include "shell/app/AppFacade.h"

bool AppFacade::isShuttingDown = false;

AppFacade& AppFacade::Instance() {
    static AppFacade instance;  // created on first use, never replaced
    return instance;
}
