#pragma once
// An image from a bundle: a PNG decoded whole into a readable Texture2D when
// the asset loads, so a damaged file fails its load instead of a later draw.
// Sprites and renderers share the Texture2D; unloading the bundle with its
// objects destroys it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Texture : public Asset {
public:
    static constexpr AssetType kType = AssetType::Texture;
    Texture(std::string name, std::shared_ptr<Texture2D> pixels);
    std::string_view TypeName() const override { return "Texture"; }

    // The size stays readable after the asset is destroyed.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The pixels; null once the asset has been destroyed.
    const std::shared_ptr<Texture2D>& Pixels() const { return pixels_; }

    // Accepts PNG files; throws std::invalid_argument naming what is wrong
    // ("not a PNG file", "damaged PNG data: ...").
    static std::shared_ptr<Texture> Decode(std::string name, std::span<const std::uint8_t> bytes);

protected:
    void ReleasePayload() override;

private:
    int width_;
    int height_;
    std::shared_ptr<Texture2D> pixels_;
};

}  // namespace engine
