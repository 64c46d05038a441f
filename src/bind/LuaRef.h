#pragma once
// A host-side handle on one Lua value, kept alive by a registry reference.
// Copies share the reference. A handle that holds nil, was disposed, or whose
// state is gone compares equal to nullptr; calls through it are skipped.
// Main thread only.
#include <lua.hpp>

#include <cstddef>
#include <memory>

#include "bind/StateToken.h"

namespace bindings {

class LuaRef {
public:
    LuaRef() = default;
    // References the value at idx; nil or none gives a null handle.
    LuaRef(lua_State* L, int idx);

    bool IsNull() const { return !slot_ || !slot_->token->alive; }
    explicit operator bool() const { return !IsNull(); }
    bool operator==(std::nullptr_t) const { return IsNull(); }
    // Same Lua value (raw equality); two null handles are equal.
    bool operator==(const LuaRef& other) const;

    // Releases this handle's share of the reference.
    void Dispose() { slot_.reset(); }

    // Pushes the value onto L (a thread of the same state), nil when null.
    void Push(lua_State* L) const {
        if (IsNull()) lua_pushnil(L);
        else lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
    }
    // The main state, or nullptr when the handle is null.
    lua_State* State() const { return IsNull() ? nullptr : slot_->token->L; }
    // LUA_TNIL for a null handle.
    int Type() const;

protected:
    // What the call gateway needs of the handle's state (handler, call depth).
    StateToken* Token() const { return slot_ ? slot_->token.get() : nullptr; }

private:
    struct Slot {
        std::shared_ptr<StateToken> token;
        int ref = LUA_NOREF;
        Slot(std::shared_ptr<StateToken> t, int r) : token(std::move(t)), ref(r) {}
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
    };
    std::shared_ptr<Slot> slot_;
};

}  // namespace bindings
