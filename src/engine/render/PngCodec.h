#pragma once
// PNG files to textures and back (libpng). Every PNG colour type and bit depth
// decodes; 16-bit channels are reduced to 8, palettes expanded.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/render/Texture2D.h"

namespace engine {

class PngCodec {
public:
    // Decodes the whole image (every row, every checksum). Without `format`
    // the texture is RGBA32 when the file has alpha (an alpha channel or a
    // transparent colour) and RGB24 otherwise; Alpha8 takes the file's alpha,
    // or its grey level when it has none. Throws std::invalid_argument with
    // the reason ("not a PNG file", "damaged PNG data: ..."); the caller adds
    // the file's name.
    static std::shared_ptr<Texture2D> Decode(std::span<const std::uint8_t> bytes,
                                             std::optional<TextureFormat> format = std::nullopt);
    // Reads only the signature and the header: width and height.
    struct Header {
        int width = 0;
        int height = 0;
    };
    static Header ReadHeader(std::span<const std::uint8_t> bytes);

    // Encodes the readable pixels: RGBA32 as RGBA, RGB24 as RGB, Alpha8 as a
    // white image with that alpha (grey + alpha), so viewers show the shape.
    static std::vector<std::uint8_t> Encode(const Texture2D& texture);
};

}  // namespace engine
