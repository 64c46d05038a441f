/*
 * Keeps named binders in a vector, whose order is the binding order, and runs them on a Lua state
 * with the stack restored after each.
 */
#include "bind/BinderRegistry.h"

#include <stdexcept>

namespace bindings {

void BinderRegistry::Add(std::string name, Binder binder) {
    // Both checks come before the push, so a refused binder leaves the list unchanged.
    if (!binder) throw std::invalid_argument("binder '" + name + "' is empty");
    if (Contains(name)) throw std::invalid_argument("binder '" + name + "' is already added");
    entries_.push_back({std::move(name), std::move(binder)});
}

bool BinderRegistry::Contains(const std::string& name) const {
    for (const Entry& e : entries_) {
        if (e.name == name) return true;
    }
    return false;
}

std::vector<std::string> BinderRegistry::Names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Entry& e : entries_) names.push_back(e.name);
    return names;
}

void BinderRegistry::BindAll(lua_State* L) const {
    for (const Entry& e : entries_) {
        int top = lua_gettop(L);
        try {
            e.binder(L);
        } catch (const std::exception& ex) {
            // Drops what the failed binder left on the stack; classes bound by earlier entries
            // stay in the state.
            lua_settop(L, top);
            throw std::runtime_error("binding '" + e.name + "' failed: " + ex.what());
        }
        lua_settop(L, top);
    }
}

}  // namespace bindings
