#pragma once
// How a texture stores one pixel, and the sampling state renderers honour.
#include <string_view>

namespace engine {

enum class TextureFormat {
    Alpha8,  // one byte: coverage or a mask; reads back as white with that alpha
    RGB24,   // three bytes, opaque
    RGBA32,  // four bytes, straight (not premultiplied) alpha
};

constexpr int BytesPerPixel(TextureFormat f) {
    switch (f) {
        case TextureFormat::Alpha8: return 1;
        case TextureFormat::RGB24: return 3;
        case TextureFormat::RGBA32: return 4;
    }
    return 4;
}

std::string_view TextureFormatName(TextureFormat f);

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror };

}  // namespace engine
