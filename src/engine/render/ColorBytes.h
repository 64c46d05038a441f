#pragma once
// Colour channels between 0..1 floats and the bytes pixels store.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

inline std::uint8_t ChannelToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
inline float ChannelFromByte(std::uint8_t b) { return static_cast<float>(b) / 255.0f; }

}  // namespace engine
