/*
 * Exposes the application core to Lua. Most members are bound as small lambdas, while functions
 * with variable or mixed argument types are raw Lua functions that read the stack themselves.
 * Those raw functions run inside Guarded, which turns C++ exceptions into Lua errors. The three
 * event functions share WithEventId, which picks the integer or the string form of the event id,
 * and two of them wrap their script function with ScriptListener.
 */
#include "shell/app/AppBindings.h"

#include <optional>
#include <string>
#include <vector>

#include "bind/AnyValue.h"
#include "bind/BinderRegistry.h"
#include "bind/Class.h"
#include "bind/LuaFunction.h"
#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"
#include "shell/app/GameManager.h"
#include "shell/jobs/DatabaseManager.h"
#include "shell/jobs/ThreadManager.h"
#include "shell/net/NetworkManager.h"
#include "shell/resources/ResourceManager.h"
#include "shell/script/LuaManager.h"
#include "shell/script/SoundManager.h"
#include "shell/script/TimerManager.h"
#include "shell/update/VersionManager.h"

namespace {

// Raw functions meet Lua directly: a host exception becomes a Lua error.
template <class F>
int Guarded(lua_State* L, F&& body) {
    // The message is copied out of the exception so that lua_error, which does not return, is
    // called after the catch block has ended and the exception object is gone.
    std::string error;
    try {
        return body();
    } catch (const std::exception& e) {
        error = e.what();
    }
    lua_pushlstring(L, error.data(), error.size());
    return lua_error(L);
}

// gameManager:ChangeState(name, scenes, ...): the scenes are a sequence of
// names or nil; every further argument goes to the procedure's onBegin.
int ChangeState(lua_State* L) {
    return Guarded(L, [L] {
        GameManager& gm = bindings::CheckReference<GameManager>(L, 1);
        std::string name = bindings::Convert<std::string>::Check(L, 2);
        std::optional<std::vector<std::string>> scenes;
        // Nil or a missing argument leaves the optional empty, which GameManager receives as "no
        // scenes given", distinct from a list.
        if (!lua_isnoneornil(L, 3)) scenes = bindings::Convert<std::vector<std::string>>::Check(L, 3);
        ProcParams params;
        // Index 1 is the manager, 2 the name and 3 the scenes, so the extra arguments start at 4.
        // ChangeState("A", nil, 5, "x") passes two params, 5 and "x". To pass params without
        // scenes, a script must write the nil.
        for (int i = 4; i <= lua_gettop(L); ++i) params.push_back(bindings::AnyValue::Check(L, i));
        gm.ChangeState(name, scenes, std::move(params));
        return 0;
    });
}

// A script function as a listener: the function itself is its identity, so
// registering it twice calls it twice and unregistering finds it again.
EventCallback ScriptListener(lua_State* L, int idx) {
    if (!lua_isfunction(L, idx)) throw bindings::ArgError(L, idx, "function");
    // Each call builds a new LuaFunction and a new callback, so the wrappers themselves cannot
    // show that two listeners are the same. The address of the Lua function can, because it is the
    // same for the same function object. A script must therefore keep the function it registered:
    // an identical closure created later has another address.
    const void* identity = lua_topointer(L, idx);
    bindings::LuaFunction fn(L, idx);
    return EventCallback([fn](const std::any& param) { fn.Call(param); }, identity);
}

template <class Op>
int WithEventId(lua_State* L, Op op) {
    // op is called with an int or with a std::string, so it must accept both; the callers pass
    // generic lambdas for this. The op runs inside Guarded, so a bad listener or parameter also
    // ends as a Lua error.
    return Guarded(L, [L, &op] {
        EventManager& em = bindings::CheckReference<EventManager>(L, 1);
        // lua_type is used rather than lua_isnumber, which also accepts numeric strings: the id
        // "12" stays a name, while 12 is a number.
        if (lua_type(L, 2) == LUA_TNUMBER)
            op(em, static_cast<int>(lua_tointeger(L, 2)));
        else
            op(em, bindings::Convert<std::string>::Check(L, 2));
        return 0;
    });
}

int RegisterEvent(lua_State* L) {
    return WithEventId(L, [L](EventManager& em, const auto& id) { em.RegisterEvent(id, ScriptListener(L, 3)); });
}
int UnregisterEvent(lua_State* L) {
    return WithEventId(L, [L](EventManager& em, const auto& id) { em.UnregisterEvent(id, ScriptListener(L, 3)); });
}
int DispatchEvent(lua_State* L) {
    return WithEventId(L, [L](EventManager& em, const auto& id) { em.DispatchEvent(id, bindings::AnyValue::Check(L, 3)); });
}

// facade:AddManager(name, obj): a component or any script value.
int AddManager(lua_State* L) {
    return Guarded(L, [L] {
        Facade& f = bindings::CheckReference<AppFacade>(L, 1);
        std::string name = bindings::Convert<std::string>::Check(L, 2);
        // Components are tried first so that they are stored as component pointers. Nil is kept
        // out of that branch and is stored as a script value, like tables, strings and the rest.
        if (bindings::Convert<engine::Component*>::Is(L, 3) && !lua_isnil(L, 3))
            f.AddManager(name, bindings::Convert<engine::Component*>::Check(L, 3));
        else
            f.AddManager(name, std::make_shared<std::any>(bindings::AnyValue::Check(L, 3)));
        return 0;
    });
}

// Base and Manager are declared ahead of the classes here that name them as their base. The
// manager properties of AppFacade call the accessor on each read, so a script that reads one
// before StartUp gets null and sees the manager once it is registered. Of the static properties,
// only isShuttingDown can be written.
void BindApp(lua_State* L) {
    bindings::Class<Base>(L, "Base").Base<engine::Component>();
    bindings::Class<Manager>(L, "Manager").Base<Base>();

    bindings::Class<Proc>(L, "Proc").Property("type", [](Proc& p) { return p.type(); });

    bindings::Class<GameManager>(L, "GameManager")
        .Base<Manager>()
        .Raw("ChangeState", &ChangeState)
        .Method("CurrentState", [](GameManager& gm) { return gm.CurrentState(); })
        .Method("CurrentStateName", [](GameManager& gm) { return gm.CurrentStateName(); });

    bindings::Class<EventManager>(L, "EventManager")
        .Base<Manager>()
        .Property("IsMainThread", [](EventManager& em) { return em.IsMainThread(); })
        .Raw("RegisterEvent", &RegisterEvent)
        .Raw("UnregisterEvent", &UnregisterEvent)
        .Raw("DispatchEvent", &DispatchEvent)
        .Method("Clear", [](EventManager& em) { em.Clear(); });

    bindings::Class<AppFacade>(L, "AppFacade")
        .Raw("AddManager", &AddManager)
        .Method("RemoveManager", [](AppFacade& f, const std::string& name) { f.RemoveManager(name); })
        .Property("AppGameManager", [](AppFacade& f) { return f.AppGameManager(); })
        .Method("StartUp", [](AppFacade& f) { f.StartUp(); })
        .StaticProperty("Instance", [] { return &AppFacade::Instance(); })
        .StaticProperty(
            "isShuttingDown", [] { return AppFacade::isShuttingDown; }, [](bool v) { AppFacade::isShuttingDown = v; })
        .StaticProperty("gameManager", [] { return AppFacade::gameManager(); })
        .StaticProperty("luaManager", [] { return AppFacade::luaManager(); })
        .StaticProperty("resourceManager", [] { return AppFacade::resourceManager(); })
        .StaticProperty("soundManager", [] { return AppFacade::soundManager(); })
        .StaticProperty("networkManager", [] { return AppFacade::networkManager(); })
        .StaticProperty("versionManager", [] { return AppFacade::versionManager(); })
        .StaticProperty("threadManager", [] { return AppFacade::threadManager(); })
        .StaticProperty("eventManager", [] { return AppFacade::eventManager(); })
        .StaticProperty("timerManager", [] { return AppFacade::timerManager(); })
        .StaticProperty("databaseManager", [] { return AppFacade::databaseManager(); });
}

}  // namespace

// Hands over BindApp under the name "app"; the binding itself needs a Lua state, which is passed
// to BindApp when it is called.
void AddAppBinders(bindings::BinderRegistry& reg) { reg.Add("app", &BindApp); }
