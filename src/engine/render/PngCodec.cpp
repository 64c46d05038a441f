/*
 * Turns PNG bytes into bottom-up textures and back through libpng's simplified interface. Decoding
 * checks the header by hand, lets libpng parse the file, chooses a pixel layout, reads all rows
 * into one buffer and flips them. Encoding goes the other way on a copy of the pixels, asking
 * libpng for the size before writing. Alpha8 travels as pairs of grey and alpha, packed or
 * unpacked here, except when the decoded file has no alpha.
 */
#include "engine/render/PngCodec.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// libpng's simplified interface keeps its own error state (no longjmp
// reaches our frames); this frees what it allocated on every path.
struct ImageReader {
    png_image image{};
    ImageReader() { image.version = PNG_IMAGE_VERSION; }
    ~ImageReader() { png_image_free(&image); }
    // The image owns memory through a pointer, so a copy would free it a second time.
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;
};

std::string Reason(const png_image& image) {
    std::string message = image.message;
    return message.empty() ? "unknown error" : message;
}

// Rows come top first in files and bottom first in textures.
void FlipRows(std::vector<std::uint8_t>& pixels, std::size_t rowBytes, int height) {
    // The two indices meet in the middle, so an odd height leaves its centre row in place: of 3
    // rows only 0 and 2 trade places, and a height of 1 swaps nothing.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * rowBytes),
                         pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * rowBytes),
                         pixels.begin() + static_cast<std::ptrdiff_t>(bottom * rowBytes));
}

}  // namespace

PngCodec::Header PngCodec::ReadHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
        throw std::invalid_argument("not a PNG file");
    // The fields read below end at byte 24: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height.
    if (bytes.size() < 24) throw std::invalid_argument("truncated PNG header");
    if (!std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR"))
        throw std::invalid_argument("PNG file does not start with its IHDR chunk");
    // PNG stores integers with the most significant byte first: 00 00 01 2C reads as 300.
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    };
    const std::uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > static_cast<std::uint32_t>(Texture2D::kMaxSize) ||
        h > static_cast<std::uint32_t>(Texture2D::kMaxSize))
        throw std::invalid_argument("PNG size " + std::to_string(w) + "x" + std::to_string(h) + " out of range 1.." +
                                    std::to_string(Texture2D::kMaxSize));
    return {static_cast<int>(w), static_cast<int>(h)};
}

std::shared_ptr<Texture2D> PngCodec::Decode(std::span<const std::uint8_t> bytes, std::optional<TextureFormat> format) {
    const Header header = ReadHeader(bytes);  // clear messages for the common faults, and the size bound
    ImageReader r;
    if (!png_image_begin_read_from_memory(&r.image, bytes.data(), bytes.size()))
        throw std::invalid_argument("damaged PNG data: " + Reason(r.image));
    // Beginning the read set the format to the file's own. It must be asked before the switch
    // below, which overwrites it with the layout libpng should convert to.
    const bool hasAlpha = (r.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const TextureFormat out = format.value_or(hasAlpha ? TextureFormat::RGBA32 : TextureFormat::RGB24);
    switch (out) {
        case TextureFormat::RGBA32: r.image.format = PNG_FORMAT_RGBA; break;
        case TextureFormat::RGB24: r.image.format = PNG_FORMAT_RGB; break;
        // Alpha8 keeps one channel: the alpha when there is one, else the grey.
        case TextureFormat::Alpha8: r.image.format = hasAlpha ? PNG_FORMAT_GA : PNG_FORMAT_GRAY; break;
    }
    const std::size_t channels = PNG_IMAGE_PIXEL_CHANNELS(r.image.format);
    // These formats use one byte per channel, so the byte count of a row is also the stride, which
    // libpng counts in channels.
    const std::size_t rowBytes = static_cast<std::size_t>(header.width) * channels;
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(header.height));
    // A black background only matters when alpha is dropped (RGB24 from RGBA).
    png_color background{0, 0, 0};
    if (!png_image_finish_read(&r.image, hasAlpha ? &background : nullptr, pixels.data(),
                               static_cast<png_int_32>(rowBytes), nullptr))
        throw std::invalid_argument("damaged PNG data: " + Reason(r.image));
    FlipRows(pixels, rowBytes, header.height);
    if (out == TextureFormat::Alpha8 && hasAlpha) {
        // Packs the pairs in place: g0 a0 g1 a1 becomes a0 a1. Going forward works because the
        // read index 2i + 1 stays ahead of the write index i, so no alpha is overwritten before it
        // is read.
        for (std::size_t i = 0, n = pixels.size() / 2; i < n; ++i) pixels[i] = pixels[2 * i + 1];
        pixels.resize(pixels.size() / 2);
    }
    return std::make_shared<Texture2D>(header.width, header.height, out, std::move(pixels));
}

std::vector<std::uint8_t> PngCodec::Encode(const Texture2D& texture) {
    const int w = texture.Width(), h = texture.Height();
    // A copy, because the flip and the Alpha8 expansion must leave the texture's own pixels as
    // they are.
    std::vector<std::uint8_t> rows(texture.RawData().begin(), texture.RawData().end());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    switch (texture.Format()) {
        case TextureFormat::RGBA32: image.format = PNG_FORMAT_RGBA; break;
        case TextureFormat::RGB24: image.format = PNG_FORMAT_RGB; break;
        case TextureFormat::Alpha8: {
            image.format = PNG_FORMAT_GA;
            std::vector<std::uint8_t> ga(rows.size() * 2);
            // Alphas 10 20 become the pairs 255 10 255 20.
            for (std::size_t i = 0; i < rows.size(); ++i) ga[2 * i] = 255, ga[2 * i + 1] = rows[i];
            rows = std::move(ga);
            break;
        }
    }
    if (rows.empty()) throw std::invalid_argument("texture has no pixels to encode");
    const std::size_t rowBytes = static_cast<std::size_t>(w) * PNG_IMAGE_PIXEL_CHANNELS(image.format);
    FlipRows(rows, rowBytes, h);
    png_alloc_size_t size = 0;
    // Without a buffer this call only reports the size needed; the second call writes into a
    // buffer of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), static_cast<png_int_32>(rowBytes), nullptr))
        throw std::runtime_error("PNG encoding failed: " + Reason(image));
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), static_cast<png_int_32>(rowBytes),
                                   nullptr))
        throw std::runtime_error("PNG encoding failed: " + Reason(image));
    // The second call sets the size to the bytes really written, so the result carries no trailing
    // filler.
    out.resize(size);
    png_image_free(&image);
    return out;
}

}  // namespace engine
