#include "bind/StateData.h"

#include <stdexcept>

#include "bind/Box.h"
#include "bind/HostArray.h"

namespace bindings {

namespace {

// Its address is the registry key of a state's StateData.
constexpr char kStateKey = 0;

// Pushes the member `key` (at keyIdx) from `table` of cls or, depth first,
// of its bases; returns false, pushing nothing, when none has it. Holds no
// heap object, so the caller may raise right after.
bool FindMember(lua_State* L, const ClassInfo& cls, int ClassInfo::*table, int keyIdx, bool self = true) {
    if (self) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls.*table);
        lua_pushvalue(L, keyIdx);
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (!lua_isnil(L, -1)) return true;
        lua_pop(L, 1);
    }
    for (const auto& link : cls.bases) {
        if (FindMember(L, *link.base, table, keyIdx)) return true;
    }
    return false;
}

// The host array that is argument 1, or nullptr when it is released.
HostArray* ArrayAt(lua_State* L, const ClassInfo& cls) {
    Box* box = ToBox(L, 1);
    if (box == nullptr || !box->Alive()) return nullptr;
    return static_cast<HostArray*>(cls.CastTo(box->ptr, typeid(HostArray)));
}

// Methods and known properties are found by the Lua-side __index (fast,
// JIT-friendly); this runs for everything else: host array elements, bases'
// properties and methods the first time.
// Upvalue 1: the ClassInfo. Stack: self, key.
int IndexFallback(lua_State* L) {
    auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (cls->array && lua_type(L, 2) == LUA_TNUMBER) {
        HostArray* array = ArrayAt(L, *cls);
        if (array == nullptr) return luaL_error(L, "attempt to index a released array");
        double index = lua_tonumber(L, 2);
        if (!array->PushAt(L, index)) {
            return luaL_error(L, "index %f out of range (Length %f)", index,
                              static_cast<lua_Number>(array->Length()));
        }
        return 1;
    }
    if (FindMember(L, *cls, &ClassInfo::getters, 2)) {
        // A base's getter: kept in the class's own table for the Lua-side lookup.
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->getters);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    if (FindMember(L, *cls, &ClassInfo::methods, 2, false)) {
        // Cache a base's method in the class's own table for the next lookup.
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->methods);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

// Stack: self, key, value. Upvalue 1: the ClassInfo.
int NewIndex(lua_State* L) {
    auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (cls->array && lua_type(L, 2) == LUA_TNUMBER) {
        HostArray* array = ArrayAt(L, *cls);
        if (array == nullptr) return luaL_error(L, "attempt to index a released array");
        double index = lua_tonumber(L, 2);
        // The element conversion may throw: raise only after the catch.
        int status = 0;
        {
            std::string message;
            try {
                status = array->SetAt(L, index, 3) ? 0 : 1;
            } catch (const std::exception& e) {
                message = e.what();
                status = 2;
            }
            if (status == 2) lua_pushlstring(L, message.data(), message.size());
        }
        if (status == 1) return luaL_error(L, "index %f out of range", index);
        if (status == 2) return lua_error(L);
        return 0;
    }
    if (FindMember(L, *cls, &ClassInfo::setters, 2)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->setters);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    return luaL_error(L, "'%s' has no settable member '%s'", cls->name.c_str(), luaL_checkstring(L, 2));
}

int Collect(lua_State* L) {
    if (Box* box = ToBox(L, 1)) box->~Box();
    return 0;
}

int ToString(lua_State* L) {
    Box* box = ToBox(L, 1);
    if (box == nullptr) return 0;
    if (!box->Alive()) {
        lua_pushstring(L, "null");
    } else {
        lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->ptr);
    }
    return 1;
}

// Stack: class table, key. Upvalue 1: the ClassInfo.
int StaticIndex(lua_State* L) {
    auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (FindMember(L, *cls, &ClassInfo::staticGetters, 2)) {
        lua_call(L, 0, 1);
        return 1;
    }
    if (FindMember(L, *cls, &ClassInfo::statics, 2, false)) return 1;
    lua_pushnil(L);
    return 1;
}

// Stack: class table, key, value. Upvalue 1: the ClassInfo.
int StaticNewIndex(lua_State* L) {
    auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->staticSetters);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    lua_pop(L, 2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->staticGetters);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) return luaL_error(L, "'%s.%s' is read-only", cls->name.c_str(), luaL_checkstring(L, 2));
    lua_pop(L, 2);
    lua_rawset(L, 1);  // scripts may extend a class table
    return 0;
}

int NewRef(lua_State* L) {
    lua_newtable(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Stack: the error value. Keeps the traceback beside the message.
int TracebackHandler(lua_State* L) {
    auto* data = static_cast<StateData*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!lua_isstring(L, 1)) {
        luaL_callmeta(L, 1, "__tostring");
        if (!lua_isstring(L, -1)) lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        lua_replace(L, 1);
        lua_settop(L, 1);
    }
    luaL_traceback(L, L, nullptr, 1);
    data->lastTraceback = lua_tostring(L, -1);
    lua_pop(L, 1);
    return 1;
}

// Methods and properties (the class's own and those of bases looked up
// once) are found here, in Lua, so that a property costs one host call.
constexpr const char* kIndexFactory = R"(
local methods, getters, fallback = ...
return function(self, key)
  local m = methods[key]
  if m ~= nil then return m end
  local g = getters[key]
  if g ~= nil then return g(self) end
  return fallback(self, key)
end)";

constexpr const char* kNewIndexFactory = R"(
local setters, fallback = ...
return function(self, key, value)
  local s = setters[key]
  if s ~= nil then return s(self, value) end
  return fallback(self, key, value)
end)";

}  // namespace

StateData::StateData(lua_State* state) : L(state), token(std::make_shared<StateToken>()) {
    token->L = L;
    token->alive = true;
    lua_pushlightuserdata(L, const_cast<char*>(&kStateKey));
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, TracebackHandler, 1);
    tracebackHandler = luaL_ref(L, LUA_REGISTRYINDEX);
    token->tracebackHandler = tracebackHandler;

    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    objects = luaL_ref(L, LUA_REGISTRYINDEX);

    if (luaL_loadbuffer(L, kIndexFactory, std::char_traits<char>::length(kIndexFactory), "=bind") != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw std::logic_error("binding layer: " + message);
    }
    indexFactory = luaL_ref(L, LUA_REGISTRYINDEX);
    if (luaL_loadbuffer(L, kNewIndexFactory, std::char_traits<char>::length(kNewIndexFactory), "=bind") != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw std::logic_error("binding layer: " + message);
    }
    newIndexFactory = luaL_ref(L, LUA_REGISTRYINDEX);
}

StateData::~StateData() { Close(); }

lua_CFunction StateData::TracebackFunction() { return TracebackHandler; }

void StateData::Close() {
    if (token) token->alive = false;
}

StateData* StateData::Of(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kStateKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* data = static_cast<StateData*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return data;
}

StateData& StateData::Get(lua_State* L) {
    StateData* data = Of(L);
    if (data == nullptr) throw std::logic_error("this Lua state was not made by the binding layer");
    return *data;
}

ClassInfo* StateData::FindClass(const std::type_info& type) const {
    auto it = classes_.find(type);
    return it == classes_.end() ? nullptr : it->second.get();
}

ClassInfo& StateData::ClassFor(const std::type_info& type) {
    auto& slot = classes_[type];
    if (!slot) {
        slot = std::make_unique<ClassInfo>();
        slot->type = &type;
        slot->name = type.name();
        BuildTables(*slot);
    }
    return *slot;
}

void StateData::BuildTables(ClassInfo& cls) {
    cls.methods = NewRef(L);
    cls.getters = NewRef(L);
    cls.setters = NewRef(L);
    cls.staticGetters = NewRef(L);
    cls.staticSetters = NewRef(L);

    // Instance metatable.
    lua_createtable(L, 0, 5);
    lua_rawgeti(L, LUA_REGISTRYINDEX, indexFactory);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.methods);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.getters);
    lua_pushlightuserdata(L, &cls);
    lua_pushcclosure(L, IndexFallback, 1);
    lua_call(L, 3, 1);
    lua_setfield(L, -2, "__index");
    lua_rawgeti(L, LUA_REGISTRYINDEX, newIndexFactory);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.setters);
    lua_pushlightuserdata(L, &cls);
    lua_pushcclosure(L, NewIndex, 1);
    lua_call(L, 2, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, Collect);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, ToString);
    lua_setfield(L, -2, "__tostring");
    cls.metatable = luaL_ref(L, LUA_REGISTRYINDEX);

    // The class table scripts see.
    lua_newtable(L);
    lua_createtable(L, 0, 2);
    lua_pushlightuserdata(L, &cls);
    lua_pushcclosure(L, StaticIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, &cls);
    lua_pushcclosure(L, StaticNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    cls.statics = luaL_ref(L, LUA_REGISTRYINDEX);
}

Callable* StateData::Keep(std::unique_ptr<Callable> callable) {
    callables_.push_back(std::move(callable));
    return callables_.back().get();
}

}  // namespace bindings
