#pragma once
#include <string_view>

#include "engine/core/Behaviour.h"

class AppFacade;
class LuaManager;
class ResourceManager;
class SoundManager;
class TimerManager;

// The base component of every manager and of script-bound components.
class Base : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "Base"; }

protected:
    // The facade, cached on first use.
    AppFacade& facade();

    AppFacade* m_Facade = nullptr;
    // Declared for subclasses; the shell does not fill them.
    LuaManager* m_LuaMgr = nullptr;
    ResourceManager* m_ResMgr = nullptr;
    SoundManager* m_SoundMgr = nullptr;
    TimerManager* m_TimerMgr = nullptr;
};
