/*
 * Loads a sheet's text, then the image the text names, and has SpriteSheet::Parse combine them. A
 * std::invalid_argument from any of these steps becomes one log line and an empty result.
 */
#include "engine/assets/SpriteSheetLoader.h"

#include <stdexcept>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"
#include "engine/core/Log.h"

namespace engine {

std::optional<SpriteSheet> SpriteSheetLoader::Load(std::string_view bundleName, std::string_view path) {
    const std::string where = "sprite sheet " + std::string(path) + " in " + std::string(bundleName);
    try {
        auto sheet = std::dynamic_pointer_cast<TextAsset>(AssetBundle::LoadReferenced(bundleName, path, AssetType::Text));
        if (!sheet) throw std::invalid_argument("no such sheet");
        const std::string text = sheet->Text();
        const std::string file = SpriteSheet::TextureFileOf(text);
        const auto slash = path.rfind('/');
        // The image is looked for in the sheet's own folder: "UI/Atlas.sheet.json" naming
        // "Atlas.png" gives "UI/Atlas.png", and a path without a slash gives "Atlas.png".
        const std::string image =
            (slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1))) + file;
        auto texture = std::dynamic_pointer_cast<Texture>(AssetBundle::LoadReferenced(bundleName, image, AssetType::Texture));
        // A destroyed texture can still be an object, but its pixels are null.
        if (!texture || !texture->Pixels()) throw std::invalid_argument("$.texture: no image " + image);
        return SpriteSheet::Parse(text, texture->Pixels());
    } catch (const std::invalid_argument& e) {
        Log::Error(where + " not loaded: " + e.what());
    }
    return std::nullopt;
}

}  // namespace engine
