#pragma once
// One corner of a drawn quad: where it lands, where it samples and its tint.
#include "engine/core/Color.h"
#include "engine/core/Math.h"

namespace engine {

struct QuadVertex {
    Vector2 position;
    Vector2 uv;
    Color color = Color::White();
};

}  // namespace engine
