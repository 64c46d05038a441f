#include "bind/ClassBuilder.h"

#include <stdexcept>

#include "bind/StateData.h"

namespace bindings {

void SetGlobalPath(lua_State* L, std::string_view path) {
    // value
    lua_pushvalue(L, LUA_GLOBALSINDEX);  // value, t
    std::size_t start = 0;
    for (std::size_t dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.', start)) {
        std::string part(path.substr(start, dot - start));
        lua_getfield(L, -1, part.c_str());
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, part.c_str());
        }
        lua_remove(L, -2);
        start = dot + 1;
    }
    std::string last(path.substr(start));
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, last.c_str());
    lua_pop(L, 2);
}

void GetGlobalPath(lua_State* L, std::string_view path) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        std::size_t dot = path.find('.', start);
        std::string part(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_getfield(L, -1, part.c_str());
        lua_remove(L, -2);
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
}

ClassBuilder::ClassBuilder(lua_State* L, const std::type_info& type, std::string_view name)
    : L_(L), cls_(&StateData::Get(L).ClassFor(type)) {
    std::size_t dot = name.rfind('.');
    cls_->name = std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
    if (!cls_->registered) {
        cls_->registered = true;
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls_->statics);
        SetGlobalPath(L, name);
        if (dot != std::string_view::npos) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, cls_->statics);
            lua_setglobal(L, cls_->name.c_str());
        }
    }
}

void ClassBuilder::AddBase(const std::type_info& base, void* (*up)(void*)) {
    ClassInfo& b = StateData::Get(L_).ClassFor(base);
    if (b.IsA(*cls_->type)) throw std::logic_error("class " + cls_->name + ": base would make a cycle");
    cls_->bases.push_back({&b, up});
    cls_->array = cls_->array || b.array;
}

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
