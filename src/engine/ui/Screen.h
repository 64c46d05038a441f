#pragma once
// The size of the window the world draws into, in pixels. One per world
// (World::Service<Screen>()); the player sets it from its window or flags,
// headless runs keep the default.
#include "engine/core/Math.h"

namespace engine {

class World;

class Screen {
public:
    static Screen& Of(World& world);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Vector2 Size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    // Sizes below one pixel are refused (kept as they were).
    bool SetSize(int width, int height);

    float dpi = 96;

private:
    int width_ = 1280;
    int height_ = 720;
};

}  // namespace engine
