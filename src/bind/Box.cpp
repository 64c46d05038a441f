/*
 * Gives host objects their Lua userdata and turns it back into typed pointers. PushObject picks
 * the class to show, then looks in a registry table keyed by object address for a box to reuse
 * before making one. The reading functions start from ToBox, so a userdata counts as a Box only
 * once its size and magic match.
 */
#include "bind/Box.h"

#include <new>

#include "bind/ClassInfo.h"
#include "bind/StateData.h"

namespace bindings {

ArgError::ArgError(lua_State* L, int index, const std::string& expected)
    : std::runtime_error(expected + " expected, got " + TypeNameAt(L, index)), index_(index) {}

Box* ToBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
    // The size is compared first, so reading the magic cannot run past the end of a smaller
    // userdata from another library.
    if (lua_objlen(L, idx) != sizeof(Box)) return nullptr;
    auto* box = static_cast<Box*>(lua_touserdata(L, idx));
    return box->magic == Box::kMagic ? box : nullptr;
}

void PushObject(lua_State* L, ObjectPush o) {
    // A destroyed engine object reaches scripts as nil.
    if (o.ptr == nullptr || (o.anchor && !o.anchor->alive())) {
        lua_pushnil(L);
        return;
    }
    StateData& data = StateData::Get(L);
    ClassInfo* cls = &data.ClassFor(*o.staticType);
    void* ptr = o.ptr;
    if (o.dynamicType && *o.dynamicType != *o.staticType) {
        // Seen as its most-derived bound class when that one knows its bases.
        if (ClassInfo* dyn = data.FindClass(*o.dynamicType); dyn && dyn->registered && dyn->IsA(*cls)) {
            // Class and pointer change together, since ptr must point to cls's type and a base may
            // sit at another address than the whole object.
            cls = dyn;
            ptr = o.complete;
        }
    }
    // Keyed by the complete object where known, so pushes through different bases find the same
    // box.
    void* identity = o.complete ? o.complete : o.ptr;

    lua_rawgeti(L, LUA_REGISTRYINDEX, data.objects);  // objects
    lua_pushlightuserdata(L, identity);
    lua_rawget(L, -2);  // objects, existing?
    // An address can be reused after its object dies, so the anchor must match too. A box made as
    // a base class fails IsA when a derived class is now wanted, and a new box replaces its entry.
    if (Box* b = ToBox(L, -1); b && b->anchor == o.anchor && b->Alive() && b->cls->IsA(*cls)) {
        // A box first pushed as borrowed starts sharing ownership here.
        if (!b->owner && o.owner) b->owner = std::move(o.owner);
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);  // objects
    void* mem = lua_newuserdata(L, sizeof(Box));
    auto* box = new (mem) Box{};
    box->cls = cls;
    box->ptr = ptr;
    box->identity = identity;
    box->owner = std::move(o.owner);
    box->anchor = std::move(o.anchor);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
    lua_setmetatable(L, -2);  // objects, ud
    lua_pushlightuserdata(L, identity);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);  // ud
}

void* CheckObject(lua_State* L, int idx, const std::type_info& type) {
    Box* box = ToBox(L, idx);
    if (box == nullptr) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        throw ArgError(L, idx, ClassName(L, type));
    }
    if (!box->Alive()) throw DestroyedError(box->cls->name);
    // The address comparison is a shortcut; equal types may have distinct type_info objects across
    // shared libraries, hence the second test.
    if (box->cls->type == &type || *box->cls->type == type) return box->ptr;
    void* p = box->cls->CastTo(box->ptr, type);
    if (p == nullptr) throw ArgError(L, idx, ClassName(L, type));
    return p;
}

std::shared_ptr<void> OwnerOf(lua_State* L, int idx) {
    Box* box = ToBox(L, idx);
    return box ? box->owner : nullptr;
}

bool IsObject(lua_State* L, int idx, const std::type_info& type) {
    if (lua_isnoneornil(L, idx)) return true;
    Box* box = ToBox(L, idx);
    return box != nullptr && (box->cls->type == &type || box->cls->IsA(type));
}

bool IsNullObject(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return true;
    Box* box = ToBox(L, idx);
    // A foreign userdata is not null, as ToBox finds no box in it.
    return box != nullptr && !box->Alive();
}

std::string ClassName(lua_State* L, const std::type_info& type) {
    if (StateData* data = StateData::Of(L)) {
        if (ClassInfo* cls = data->FindClass(type); cls && cls->registered) return cls->name;
    }
    return type.name();
}

std::string TypeNameAt(lua_State* L, int idx) {
    if (Box* box = ToBox(L, idx)) return box->cls->name;
    return luaL_typename(L, idx);
}

}  // namespace bindings
