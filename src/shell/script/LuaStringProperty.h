#pragma once
// A string for the script table (nil when the value is null).
#include <optional>
#include <string>

#include "shell/script/LuaValueProperty.h"

class LuaStringProperty : public LuaValueProperty<std::optional<std::string>> {
public:
    std::string_view TypeName() const override { return "LuaStringProperty"; }
};
