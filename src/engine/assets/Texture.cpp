#include "engine/assets/Texture.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace engine {

Texture::Texture(std::string name, int width, int height, std::vector<std::uint8_t> encoded)
    : Asset(std::move(name), kType), width_(width), height_(height), encoded_(std::move(encoded)) {}

std::shared_ptr<Texture> Texture::Decode(std::string name, std::span<const std::uint8_t> bytes) {
    static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature, then the IHDR chunk: length, "IHDR", width, height (big-endian).
    if (bytes.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
        throw std::invalid_argument("not a PNG file");
    if (bytes.size() < 24) throw std::invalid_argument("truncated PNG header");
    if (!std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR"))
        throw std::invalid_argument("PNG file does not start with its IHDR chunk");
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    };
    std::uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) throw std::invalid_argument("PNG size out of range");
    return std::make_shared<Texture>(std::move(name), static_cast<int>(w), static_cast<int>(h),
                                     std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void Texture::ReleasePayload() { std::vector<std::uint8_t>().swap(encoded_); }

}  // namespace engine
