#pragma once
// The binding layer's data for one Lua state: the bound classes, the
// Callables behind registered functions, the traceback of the last error.
// Found from any lua_State* of that state through the registry.
#include <lua.hpp>

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "bind/Callable.h"
#include "bind/ClassInfo.h"
#include "bind/ScriptLoader.h"
#include "bind/StateToken.h"

namespace bindings {

class StateData {
public:
    // Installs itself in L's registry; must be destroyed before L is closed
    // or right after (it touches L only while constructing and in Close()).
    explicit StateData(lua_State* L);
    ~StateData();
    StateData(const StateData&) = delete;
    StateData& operator=(const StateData&) = delete;

    // nullptr for a state not made by the binding layer.
    static StateData* Of(lua_State* L);
    // Throws std::logic_error for a state not made by the binding layer.
    static StateData& Get(lua_State* L);

    // The class of a host type, created unnamed on first reference so that a
    // derived class can name its base before the base is registered.
    ClassInfo& ClassFor(const std::type_info& type);
    ClassInfo* FindClass(const std::type_info& type) const;
    // Keeps a Callable for the life of the state.
    Callable* Keep(std::unique_ptr<Callable> callable);
    // The protected-call handler: keeps the traceback in lastTraceback.
    static lua_CFunction TracebackFunction();

    // Marks the state gone for every handle; called before lua_close.
    void Close();

    lua_State* L;
    std::shared_ptr<StateToken> token;
    int tracebackHandler = LUA_NOREF;  // registry reference of the gateway's handler
    int objects = LUA_NOREF;           // weak-valued: identity key -> userdata
    int indexFactory = LUA_NOREF;      // makes the Lua-side __index of a class
    int newIndexFactory = LUA_NOREF;   // and its __newindex
    std::string lastTraceback;         // written by the traceback handler
    std::shared_ptr<ScriptLoader> loader;  // reads DoFile and require files

private:
    void BuildTables(ClassInfo& cls);
    std::unordered_map<std::type_index, std::unique_ptr<ClassInfo>> classes_;
    std::vector<std::unique_ptr<Callable>> callables_;
};

}  // namespace bindings
