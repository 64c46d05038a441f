#pragma once
// A number for the script table.
#include "shell/script/LuaValueProperty.h"

class LuaNumberProperty : public LuaValueProperty<double> {
public:
    std::string_view TypeName() const override { return "LuaNumberProperty"; }
};
