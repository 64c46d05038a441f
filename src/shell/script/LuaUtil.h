#pragma once
// Placing scene objects from scripts.
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

class LuaUtil {
public:
    LuaUtil() = delete;
    // Local position / scale of the object's transform; nothing for null.
    static void SetPosition(engine::SceneObject* o, float x, float y, float z);
    static void SetScale(engine::SceneObject* o, float x, float y, float z);
    // Size delta of the object's rect transform; nothing without one.
    static void SetSize(engine::SceneObject* o, float x, float y);
    // "width,height" in the shortest form that reads back the same float
    // (120 and 48.5 give "120,48.5"); "" without a rect transform.
    static std::string GetSize(engine::SceneObject* o);
};
