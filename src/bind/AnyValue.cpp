/*
 * Turns a std::any into a Lua value by the exact type it holds: a fixed list is tried first, then
 * a process-wide table of pushers that Register fills through Add. A type in neither becomes nil
 * with one warning. Check works the other way from the Lua type alone and needs no table.
 */
#include "bind/AnyValue.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "bind/LuaFunction.h"
#include "bind/LuaTable.h"
#include "engine/core/Log.h"

namespace bindings {

namespace {

// What a type of payload becomes in Lua: fixed knowledge about types, filled
// while classes are bound, read on the main thread.
struct Pushers {
    std::mutex mutex;
    std::unordered_map<std::type_index, AnyValue::Pusher> byType;
    std::set<std::type_index> warned;
};

Pushers& Table() {
    static Pushers table;
    return table;
}

// Matches the exact type only, with no conversion: an any holding a short is not taken by the int
// test. On false the stack is untouched, so tests can be chained.
template <class T>
bool TryPush(lua_State* L, const std::any& v) {
    if (v.type() != typeid(T)) return false;
    bindings::Push(L, std::any_cast<const T&>(v));
    return true;
}

}  // namespace

// Adding a type again replaces its pusher.
void AnyValue::Add(std::type_index type, Pusher pusher) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    t.byType[type] = std::move(pusher);
}

void AnyValue::Push(lua_State* L, const std::any& v) {
    if (!v.has_value()) {
        lua_pushnil(L);
        return;
    }
    if (TryPush<bool>(L, v) || TryPush<int>(L, v) || TryPush<long>(L, v) || TryPush<long long>(L, v) ||
        TryPush<unsigned>(L, v) || TryPush<std::int64_t>(L, v) || TryPush<float>(L, v) || TryPush<double>(L, v) ||
        TryPush<std::string>(L, v) || TryPush<const char*>(L, v) || TryPush<LuaRef>(L, v) ||
        TryPush<LuaTable>(L, v) || TryPush<LuaFunction>(L, v) || TryPush<ByteBuffer>(L, v))
        return;
    if (v.type() == typeid(std::nullptr_t)) {
        lua_pushnil(L);
        return;
    }
    // The pusher is copied out and runs after the lock is released, because pushing may come back
    // to this function and the mutex is not recursive.
    Pusher pusher;
    {
        auto& t = Table();
        std::lock_guard lock(t.mutex);
        if (auto it = t.byType.find(v.type()); it != t.byType.end()) {
            pusher = it->second;
        } else if (t.warned.insert(v.type()).second) {
            engine::Log::Warning(std::string("a value of host type ") + v.type().name() +
                                 " reaches scripts as nil: its class is not announced to the binding layer");
        }
    }
    if (pusher)
        pusher(L, v);
    else
        lua_pushnil(L);
}

std::any AnyValue::Check(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return {};
        case LUA_TBOOLEAN:
            return static_cast<bool>(lua_toboolean(L, idx));
        // Integers do not survive a round trip as int: a pushed 3 comes back as the double 3.0, so
        // a host any_cast to int fails.
        case LUA_TNUMBER:
            return static_cast<double>(lua_tonumber(L, idx));
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return std::string(s, n);
        }
        default:
            return LuaRef(L, idx);
    }
}

}  // namespace bindings
