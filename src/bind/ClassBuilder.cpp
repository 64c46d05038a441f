/*
 * Fills the Lua tables of a bound class and places its class table at a dotted global path. The
 * constructor fetches the class record from the state's data and, the first time only, publishes
 * the statics table. The functions that add members then leave one function on the stack, which
 * Store pops into one of the record's registry tables. Methods and statics pass through Merge, so
 * a repeated name becomes an overload, while accessors and raw C functions replace what was there.
 * The path functions come in a bare form and in one that runs inside ProtectedCall.
 */
#include "bind/ClassBuilder.h"

#include <stdexcept>

#include "bind/ProtectedCall.h"
#include "bind/StateData.h"

namespace bindings {

// Both walk the path with lua_gettable/lua_settable (metamethods honoured)
// and hold no heap object, so an error raised on the way skips nothing.
void SetGlobalPath(lua_State* L, std::string_view path) {
    // value
    lua_pushvalue(L, LUA_GLOBALSINDEX);  // value, t
    std::size_t start = 0;
    // For "TileMapEditor.GameMapData" this runs once: it enters or creates "TileMapEditor" and
    // leaves start at 14, the first character of "GameMapData".
    for (std::size_t dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.', start)) {
        lua_pushlstring(L, path.data() + start, dot - start);
        lua_pushvalue(L, -1);
        lua_gettable(L, -3);  // value, t, key, t[key]
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            lua_settable(L, -5);  // t[key] = {}
        }
        lua_remove(L, -2);  // value, t, next
        lua_remove(L, -2);  // value, next
        start = dot + 1;
    }
    // Without a dot in the path start is still 0, so the whole path is the key in the globals
    // table.
    lua_pushlstring(L, path.data() + start, path.size() - start);
    lua_pushvalue(L, -3);
    lua_settable(L, -3);
    lua_pop(L, 2);
}

void GetGlobalPath(lua_State* L, std::string_view path) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        std::size_t dot = path.find('.', start);
        std::size_t end = dot == std::string_view::npos ? path.size() : dot;
        // Tested before each step, the last one included, so a number or string in mid-path gives
        // nil instead of an indexing error. Userdata may pass because its metatable can answer the
        // key.
        if (!lua_istable(L, -1) && lua_type(L, -1) != LUA_TUSERDATA) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_pushlstring(L, path.data() + start, end - start);
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
}

namespace {

// Stack: path (string) -> value.
int GetInProtected(lua_State* L) {
    std::size_t n = 0;
    // The string stays at index 1 for the whole call, which keeps the view into Lua's memory
    // valid.
    const char* s = lua_tolstring(L, 1, &n);
    GetGlobalPath(L, std::string_view(s, n));
    return 1;
}
// Stack: path, value.
int SetInProtected(lua_State* L) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    SetGlobalPath(L, std::string_view(s, n));
    return 0;
}

}  // namespace

void GetGlobalPathProtected(lua_State* L, std::string_view path) {
    lua_pushcfunction(L, GetInProtected);
    lua_pushlstring(L, path.data(), path.size());
    ProtectedCall(L, 1, 1);
}

void SetGlobalPathProtected(lua_State* L, std::string_view path) {
    // value -> fn, path, value
    lua_pushcfunction(L, SetInProtected);
    lua_pushlstring(L, path.data(), path.size());
    lua_pushvalue(L, -3);
    // Removes the caller's copy, so that the function and its two arguments are all that is left
    // for the call to consume.
    lua_remove(L, -4);
    ProtectedCall(L, 2, 0);
}

ClassBuilder::ClassBuilder(lua_State* L, const std::type_info& type, std::string_view name)
    : L_(L), cls_(&StateData::Get(L).ClassFor(type)) {
    std::size_t dot = name.rfind('.');
    // Set by every builder of this type, so reopening a class under another name renames it,
    // although its table is placed only once.
    cls_->name = std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
    if (!cls_->registered) {
        cls_->registered = true;
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls_->statics);  // statics
        // A nested type registered first ("Outer.Inner" before "Outer") made
        // a plain table at this path: its entries move into the class table,
        // so a class and its nested types share one table.
        GetGlobalPath(L, name);  // statics, old
        // Nothing moves when the path holds no table or already leads to this very one.
        if (lua_istable(L, -1) && !lua_rawequal(L, -1, -2)) {
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {  // statics, old, key, value
                lua_pushvalue(L, -2);
                // An entry the class table already has wins over the one in the plain table.
                lua_rawget(L, -5);
                const bool taken = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (taken) {
                    lua_pop(L, 1);
                    continue;
                }
                // lua_rawset consumes one key with the value; the second copy must remain on top
                // for the next lua_next.
                lua_pushvalue(L, -2);
                lua_insert(L, -2);  // statics, old, key, key, value
                lua_rawset(L, -5);
            }
        }
        lua_pop(L, 1);
        SetGlobalPath(L, name);
        if (dot != std::string_view::npos) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, cls_->statics);
            lua_setglobal(L, cls_->name.c_str());
        }
    }
}

void ClassBuilder::AddBase(const std::type_info& base, void* (*up)(void*)) {
    ClassInfo& b = StateData::Get(L_).ClassFor(base);
    // True when the base is this class or already derives from it. Such a link would make the
    // recursive walks in CastTo and IsA run without end.
    if (b.IsA(*cls_->type)) throw std::logic_error("class " + cls_->name + ": base would make a cycle");
    cls_->bases.push_back({&b, up});
    // Copied at this moment, so a base has to carry its array flag before a derived class names
    // it.
    cls_->array = cls_->array || b.array;
}

// The first function under a name is stored alone, the second is wrapped with it in an Overloads,
// and a third finds that set through the cast and joins it. Callers push a new closure for the
// result, because the one in the table may still call the first function alone.
Callable* ClassBuilder::Merge(std::unordered_map<std::string, Callable*>& slots, std::unique_ptr<Callable> c) {
    StateData& data = StateData::Get(L_);
    std::string name = c->name;
    Callable* kept = data.Keep(std::move(c));
    auto it = slots.find(name);
    if (it == slots.end()) {
        slots.emplace(name, kept);
        return kept;
    }
    auto* set = dynamic_cast<Overloads*>(it->second);
    if (set == nullptr) {
        set = static_cast<Overloads*>(data.Keep(std::make_unique<Overloads>(it->second)));
        it->second = set;
    }
    set->Add(kept);
    return set;
}

// The raw write runs no metamethods and replaces whatever the table held under this name.
void ClassBuilder::Store(int table, const std::string& name) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, table);
    lua_pushlstring(L_, name.data(), name.size());
    lua_pushvalue(L_, -3);
    lua_rawset(L_, -3);
    lua_pop(L_, 2);
}

void ClassBuilder::AddMethod(std::unique_ptr<Callable> c) {
    std::string name = c->name;
    PushCallable(L_, Merge(cls_->methodSlots, std::move(c)));
    Store(cls_->methods, name);
}

void ClassBuilder::AddStatic(std::unique_ptr<Callable> c) {
    std::string name = c->name;
    PushCallable(L_, Merge(cls_->staticSlots, std::move(c)));
    Store(cls_->statics, name);
}

// Accessors have no overload slots: a second getter under one name takes the place of the first in
// the table.
void ClassBuilder::AddGetter(std::unique_ptr<Callable> c) {
    std::string name = c->name;
    PushCallable(L_, StateData::Get(L_).Keep(std::move(c)));
    Store(cls_->getters, name);
}

void ClassBuilder::AddSetter(std::unique_ptr<Callable> c) {
    std::string name = c->name;
    PushCallable(L_, StateData::Get(L_).Keep(std::move(c)));
    Store(cls_->setters, name);
}

void ClassBuilder::AddStaticGetter(std::unique_ptr<Callable> c) {
    std::string name = c->name;
    PushCallable(L_, StateData::Get(L_).Keep(std::move(c)));
    Store(cls_->staticGetters, name);
}

void ClassBuilder::AddStaticSetter(std::unique_ptr<Callable> c) {
    std::string name = c->name;
    PushCallable(L_, StateData::Get(L_).Keep(std::move(c)));
    Store(cls_->staticSetters, name);
}

// Raw functions are not entered in methodSlots and so never join an overload set; of AddRawMethod
// and AddMethod, the last call under a name decides the table entry.
void ClassBuilder::AddRawMethod(const std::string& name, lua_CFunction f) {
    lua_pushcfunction(L_, f);
    Store(cls_->methods, name);
}

void ClassBuilder::AddRawStatic(const std::string& name, lua_CFunction f) {
    lua_pushcfunction(L_, f);
    Store(cls_->statics, name);
}

void ClassBuilder::SetStaticValue(const std::string& name) { Store(cls_->statics, name); }

}  // namespace bindings
