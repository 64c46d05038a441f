#include "shell/script/LuaUtil.h"

#include "engine/core/Transform.h"

void LuaUtil::SetPosition(engine::SceneObject* o, float x, float y, float z) {
    if (o) o->GetTransform()->localPosition = {x, y, z};
}

void LuaUtil::SetScale(engine::SceneObject* o, float x, float y, float z) {
    if (o) o->GetTransform()->localScale = {x, y, z};
}
