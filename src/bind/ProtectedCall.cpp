#include "bind/ProtectedCall.h"

#include <string>

#include "bind/LuaException.h"
#include "bind/StateData.h"

namespace bindings {

// Throws the error on top of the stack as LuaException, first cutting the
// stack back to `keep` values.
[[noreturn]] void Raise(lua_State* L, int status, bool traced, int keep);

namespace {

// One call into Lua for as long as it runs, however it ends.
class DepthScope {
public:
    explicit DepthScope(StateToken* token) : token_(token) {
        if (token_) ++token_->hostCallDepth;
    }
    ~DepthScope() {
        if (token_) --token_->hostCallDepth;
    }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    StateToken* token_;
};

}  // namespace

void ProtectedCall(lua_State* L, int nargs, int nresults) {
    StateData* data = StateData::Of(L);
    ProtectedCall(L, data ? data->token.get() : nullptr, nargs, nresults);
}

void ProtectedCall(lua_State* L, StateToken* token, int nargs, int nresults) {
    if (token && token->hostCallDepth >= kMaxHostCallDepth) {
        // Named after the script line that made the last host call, as
        // Lua's own "stack overflow" is.
        luaL_where(L, 1);
        std::string message = lua_tostring(L, -1);
        lua_settop(L, lua_gettop(L) - nargs - 2);
        message += "stack overflow (host call depth " + std::to_string(token->hostCallDepth) + ")";
        throw LuaException(std::move(message), {}, LuaException::Place::InMessage);
    }
    DepthScope depth(token);
    const int handlerRef = token ? token->tracebackHandler : LUA_NOREF;
    // The state keeps its handler in slot 1 of the main stack: no push
    // needed (each API call counts on this path).
    if (handlerRef != LUA_NOREF && lua_tocfunction(L, 1) == StateData::TracebackFunction()) {
        int status = lua_pcall(L, nargs, nresults, 1);
        if (status != 0) Raise(L, status, true, lua_gettop(L) - 1);
        return;
    }
    int funcIdx = lua_gettop(L) - nargs;
    int handlerIdx = 0;
    if (handlerRef != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, handlerRef);
        lua_insert(L, funcIdx);
        handlerIdx = funcIdx;
    }
    int status = lua_pcall(L, nargs, nresults, handlerIdx);
    if (status == 0) {
        if (handlerIdx) lua_remove(L, handlerIdx);
        return;
    }
    Raise(L, status, handlerIdx != 0, funcIdx - 1);
}

void Raise(lua_State* L, int status, bool traced, int keep) {
    std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
    std::string traceback;
    if (StateData* data = StateData::Of(L); data && traced) traceback = std::move(data->lastTraceback);
    lua_settop(L, keep);
    if (status == LUA_ERRMEM) {
        throw LuaException("not enough memory", std::move(traceback));
    }
    throw LuaException(std::move(message), std::move(traceback), LuaException::Place::InMessage);
}

void LoadChunk(lua_State* L, const char* data, std::size_t size, const char* chunkName) {
    if (luaL_loadbuffer(L, data, size, chunkName) != 0) {
        // Lua's syntax errors name the chunk and line.
        const bool named = lua_isstring(L, -1);
        std::string message = named ? lua_tostring(L, -1) : "cannot load chunk";
        lua_pop(L, 1);
        throw LuaException(std::move(message), {},
                           named ? LuaException::Place::InMessage : LuaException::Place::Unnamed);
    }
}

}  // namespace bindings
