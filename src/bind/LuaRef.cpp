/*
 * Creates, compares and releases registry references to Lua values; copies of a handle share one
 * Slot, whose destructor gives the reference back.
 */
#include "bind/LuaRef.h"

#include "bind/StackGuard.h"
#include "bind/StateData.h"

namespace bindings {

LuaRef::LuaRef(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return;
    StateData& data = StateData::Get(L);
    lua_pushvalue(L, idx);
    slot_ = std::make_shared<Slot>(data.token, luaL_ref(L, LUA_REGISTRYINDEX));
}

LuaRef::Slot::~Slot() {
    // A handle may outlive its state. Once the token is no longer alive the registry must not be
    // touched, so the reference is simply dropped.
    if (token->alive) luaL_unref(token->L, LUA_REGISTRYINDEX, ref);
}

bool LuaRef::operator==(const LuaRef& other) const {
    if (IsNull() || other.IsNull()) return IsNull() == other.IsNull();
    if (slot_ == other.slot_) return true;
    // Values from two different states are not comparable, and pushing both onto one stack would
    // mix them up.
    if (slot_->token != other.slot_->token) return false;
    lua_State* L = State();
    StackGuard guard(L);
    Push(L);
    other.Push(L);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

int LuaRef::Type() const {
    if (IsNull()) return LUA_TNIL;
    lua_State* L = State();
    Push(L);
    int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

}  // namespace bindings
