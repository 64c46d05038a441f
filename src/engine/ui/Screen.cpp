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

}  // namespace engine
