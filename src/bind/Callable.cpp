#include "bind/Callable.h"

#include <exception>
#include <string>

#include "bind/Box.h"
#include "bind/LuaException.h"

namespace bindings {

Overloads::Overloads(Callable* first) {
    name = first->name;
    isMethod = first->isMethod;
    minArgs = first->minArgs;
    maxArgs = first->maxArgs;
    candidates_.push_back(first);
}

void Overloads::Add(Callable* next) {
    candidates_.push_back(next);
    minArgs = std::min(minArgs, next->minArgs);
    maxArgs = std::max(maxArgs, next->maxArgs);
}

bool Overloads::Accepts(lua_State* L) const {
    int n = lua_gettop(L);
    for (Callable* c : candidates_) {
        if (n >= c->minArgs && n <= c->maxArgs && c->Accepts(L)) return true;
    }
    return false;
}

int Overloads::Invoke(lua_State* L) {
    // By count first, then by the Lua types of the arguments.
    int n = lua_gettop(L);
    for (Callable* c : candidates_) {
        if (n >= c->minArgs && n <= c->maxArgs && c->Accepts(L)) return c->Invoke(L);
    }
    std::string types;
    for (int i = isMethod ? 2 : 1; i <= n; ++i) {
        if (!types.empty()) types += ", ";
        types += TypeNameAt(L, i);
    }
    throw std::runtime_error("no overload of '" + name + "' takes (" + types + ")");
}

namespace {

int Trampoline(lua_State* L) {
    auto* c = static_cast<Callable*>(lua_touserdata(L, lua_upvalueindex(1)));
    return CallProtected(L, *c);
}

struct OwnedCallable {
    std::unique_ptr<Callable> callable;
};

int CollectOwned(lua_State* L) {
    static_cast<OwnedCallable*>(lua_touserdata(L, 1))->~OwnedCallable();
    return 0;
}

constexpr const char* kOwnedMeta = "bind.OwnedCallable";

}  // namespace

void PushCallable(lua_State* L, Callable* c) {
    lua_pushlightuserdata(L, c);
    lua_pushcclosure(L, Trampoline, 1);
}

void PushOwnedCallable(lua_State* L, std::unique_ptr<Callable> c) {
    Callable* raw = c.get();
    lua_pushlightuserdata(L, raw);
    void* mem = lua_newuserdata(L, sizeof(OwnedCallable));
    new (mem) OwnedCallable{std::move(c)};
    if (luaL_newmetatable(L, kOwnedMeta)) {
        lua_pushcfunction(L, CollectOwned);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, Trampoline, 2);
}

int CallProtected(lua_State* L, Callable& c) {
    int results = -1;
    {
        // Everything with a destructor lives in this block; the Lua error is
        // raised after it, so no destructor is skipped.
        std::string message;
        bool located = false;  // the message already says where it arose
        try {
            results = c.Invoke(L);
        } catch (const ArgError& e) {
            int index = e.Index();
            if (c.isMethod && index == 1) {
                message = "calling '" + c.name + "' on bad self (" + e.what() + ")";
            } else {
                int shown = c.isMethod ? index - 1 : index;
                message = "bad argument #" + std::to_string(shown) + " to '" + c.name + "' (" + e.what() + ")";
            }
        } catch (const LuaException& e) {
            // A script error raised again through host code keeps its text;
            // when that already names its place, nested host calls must not
            // stack one location prefix per level.
            message = e.Message();
            located = e.NamesItsPlace();
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "unknown host exception in '" + c.name + "'";
        }
        if (results < 0) {
            if (!located) luaL_where(L, 1);
            lua_pushlstring(L, message.data(), message.size());
            if (!located) lua_concat(L, 2);
        }
    }
    if (results < 0) return lua_error(L);
    return results;
}

}  // namespace bindings
