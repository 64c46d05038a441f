/*
 * Decodes PNG bytes into a shared Texture2D and destroys it on release.
 */
#include "engine/assets/Texture.h"

#include <stdexcept>

#include "engine/render/PngCodec.h"

namespace engine {

// The sizes are read from pixels before it is moved from. Members initialise in declaration order,
// so pixels_ must stay declared after width_ and height_.
Texture::Texture(std::string name, std::shared_ptr<Texture2D> pixels)
    : Asset(std::move(name), kType), width_(pixels ? pixels->Width() : 0), height_(pixels ? pixels->Height() : 0),
      pixels_(std::move(pixels)) {
    if (pixels_) pixels_->SetName(Name());
}

std::shared_ptr<Texture> Texture::Decode(std::string name, std::span<const std::uint8_t> bytes) {
    auto pixels = PngCodec::Decode(bytes);
    return std::make_shared<Texture>(std::move(name), std::move(pixels));
}

void Texture::ReleasePayload() {
    // Holders of the Texture2D (sprites) see it destroyed rather than dangling.
    if (pixels_) pixels_->Destroy();
    pixels_.reset();
}

}  // namespace engine
