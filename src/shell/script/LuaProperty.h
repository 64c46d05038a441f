#pragma once
// A value configured on an object template for the object's script table:
// LuaBehaviour injects every LuaProperty of its object before "Awake".
#include "bind/LuaTable.h"
#include "engine/core/Component.h"

class LuaProperty : public engine::Component {
public:
    std::string_view TypeName() const override { return "LuaProperty"; }
    // Sets one field of `table`; nothing in the base.
    virtual void Inject(const bindings::LuaTable& table) { (void)table; }
};
