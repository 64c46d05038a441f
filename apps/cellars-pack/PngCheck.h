#pragma once
// Decodes a PNG file whole, pixels included, and throws the result away: the
// engine reads only an image's header when it loads a bundle, so a damaged
// body would otherwise surface only when the image is first drawn.
#include <cstdint>
#include <span>
#include <string>

class PngCheck {
public:
    // Why the bytes are not a whole PNG image; empty when they are.
    static std::string Problem(std::span<const std::uint8_t> bytes);
};
