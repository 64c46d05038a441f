#pragma once
// The size of the window the world draws into, in pixels. One per world
// (World::Service<Screen>()); the player sets it from its window or flags,
// headless runs keep the default.
#include <optional>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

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

    // The part of the screen no notch or rounded corner covers, in pixels
    // from the lower-left; the whole screen unless set.
    Rect SafeArea() const { return safeArea_ ? *safeArea_ : Rect{0, 0, static_cast<float>(width_), static_cast<float>(height_)}; }
    // Areas reaching outside the screen or empty are refused (kept as they were).
    bool SetSafeArea(Rect area);
    // "Portrait" when taller than wide, else "LandscapeLeft".
    const char* Orientation() const { return height_ > width_ ? "Portrait" : "LandscapeLeft"; }

private:
    int width_ = 1280;
    int height_ = 720;
    std::optional<Rect> safeArea_;
};

}  // namespace engine
