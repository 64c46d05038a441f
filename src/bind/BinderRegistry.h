#pragma once
// The table of binding functions that a Lua state is bound with: each
// subsystem adds one function (by name) that registers its classes, and
// BindAll runs them in the order they were added. An explicit table, never
// static initialisers, so the order is fixed and nothing is dropped by the
// linker.
#include <lua.hpp>

#include <functional>
#include <string>
#include <vector>

namespace bindings {

class BinderRegistry {
public:
    using Binder = std::function<void(lua_State*)>;

    // Adds a binder; a second one under a taken name throws std::invalid_argument.
    void Add(std::string name, Binder binder);
    bool Contains(const std::string& name) const;
    std::vector<std::string> Names() const;
    // Runs every binder in order. A binder that throws stops the binding
    // with std::runtime_error naming it.
    void BindAll(lua_State* L) const;

private:
    struct Entry {
        std::string name;
        Binder binder;
    };
    std::vector<Entry> entries_;
};

}  // namespace bindings
