#pragma once
// A scene object for the script table (nil once it is destroyed).
#include "engine/core/SceneObject.h"
#include "shell/script/LuaValueProperty.h"

class LuaSceneObjectProperty : public LuaValueProperty<engine::Ref<engine::SceneObject>> {
public:
    std::string_view TypeName() const override { return "LuaSceneObjectProperty"; }
};
