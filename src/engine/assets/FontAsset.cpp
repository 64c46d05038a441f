/*
 * Opens a font from bundle bytes and wraps the shared face in an asset.
 */
#include "engine/assets/FontAsset.h"

#include <stdexcept>

namespace engine {

FontAsset::FontAsset(std::string name, std::shared_ptr<Font> font) : Asset(std::move(name), kType), font_(std::move(font)) {}

std::shared_ptr<FontAsset> FontAsset::Decode(std::string name, std::span<const std::uint8_t> bytes) {
    std::shared_ptr<Font> font;
    try {
        // The font gets its own copy of the bytes, so it doesn't depend on the caller's span.
        font = Font::FromMemory(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name);
    } catch (const std::runtime_error& e) {
        throw std::invalid_argument(e.what());
    }
    return std::make_shared<FontAsset>(std::move(name), std::move(font));
}

}  // namespace engine
