/*
 * Provides each world's Screen and checks new sizes and safe areas before storing them.
 */
#include "engine/ui/Screen.h"

#include "engine/core/World.h"

namespace engine {

Screen& Screen::Of(World& world) { return world.Service<Screen>(); }

bool Screen::SetSize(int width, int height) {
    if (width < 1 || height < 1) return false;
    width_ = width;
    height_ = height;
    return true;
}

bool Screen::SetSafeArea(Rect area) {
    // Testing for a good area and negating it also refuses NaN, which fails every comparison.
    if (!(area.width > 0 && area.height > 0 && area.x >= 0 && area.y >= 0 && area.XMax() <= width_ &&
          area.YMax() <= height_))
        return false;
    safeArea_ = area;
    return true;
}

}  // namespace engine
