#pragma once
// A texture for the script table.
#include <memory>

#include "engine/assets/Texture.h"
#include "shell/script/LuaValueProperty.h"

class LuaTextureProperty : public LuaValueProperty<std::shared_ptr<engine::Texture>> {
public:
    std::string_view TypeName() const override { return "LuaTextureProperty"; }
};
