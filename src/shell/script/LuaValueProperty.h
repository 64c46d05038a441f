#pragma once
// The shape every property kind shares: one injection record (a field name
// and a value of the kind's type), injected into the script table as the
// binding layer converts that type.
#include <optional>
#include <string>

#include "bind/LuaTable.h"
#include "shell/script/LuaProperty.h"

template <class V>
class LuaValueProperty : public LuaProperty {
public:
    struct Injection {
        std::string name;
        V value{};
    };
    // Null: nothing is injected.
    std::optional<Injection> Object;

    void Inject(const bindings::LuaTable& table) override {
        if (Object && table != nullptr) table.Set(Object->name, Object->value);
    }
};
