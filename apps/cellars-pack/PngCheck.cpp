/*
 * Decoding runs in two libpng steps, header first and then pixels, and the text returned tells
 * which of them failed.
 */
#include "PngCheck.h"

#include <png.h>

#include <vector>

std::string PngCheck::Problem(std::span<const std::uint8_t> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::string("not a PNG image: ") + image.message;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    // Stride 0 means rows without gaps, matching the buffer that PNG_IMAGE_SIZE measured.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        return "damaged PNG image: " + why;
    }
    return {};
}
