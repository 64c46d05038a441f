#pragma once
// An image as stored in the package: the encoded file bytes (PNG) and its
// size in pixels, read from the image header. Nothing is decoded or drawn
// here; renderers take the bytes.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace engine {

class Texture : public Asset {
public:
    static constexpr AssetType kType = AssetType::Texture;
    Texture(std::string name, int width, int height, std::vector<std::uint8_t> encoded);
    std::string_view TypeName() const override { return "Texture"; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint8_t>& EncodedBytes() const { return encoded_; }

    // Accepts PNG files; throws std::invalid_argument naming what is wrong
    // ("not a PNG file", "truncated PNG header").
    static std::shared_ptr<Texture> Decode(std::string name, std::span<const std::uint8_t> bytes);

protected:
    void ReleasePayload() override;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> encoded_;
};

}  // namespace engine
