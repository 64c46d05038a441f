#include "engine/core/Random.h"

#include <cmath>

namespace engine {

Random::Random() : engine_(std::random_device{}()) {}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<std::int64_t> d(min, std::int64_t{max} - 1);
    return static_cast<int>(d(engine_));
}

float Random::Range(float min, float max) {
    if (min > max) std::swap(min, max);
    // A closed range: draw in [0, 1] with the upper end included.
    std::uniform_int_distribution<std::uint32_t> d(0, 1u << 24);
    float t = static_cast<float>(d(engine_)) / static_cast<float>(1u << 24);
    return std::lerp(min, max, t);
}

}  // namespace engine
