#pragma once
// Placing scene objects from scripts.
#include "engine/core/SceneObject.h"

class LuaUtil {
public:
    LuaUtil() = delete;
    // Local position / scale of the object's transform; nothing for null.
    static void SetPosition(engine::SceneObject* o, float x, float y, float z);
    static void SetScale(engine::SceneObject* o, float x, float y, float z);
};
