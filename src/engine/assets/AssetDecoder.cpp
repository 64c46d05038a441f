/*
 * Picks the decoder for an entry's type and passes it the bytes; exceptions from the decoders go
 * through to the caller.
 */
#include "engine/assets/AssetDecoder.h"

#include <stdexcept>

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AudioClipAsset.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/FontAsset.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/SceneAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"
#include "engine/assets/TypedAsset.h"

namespace engine {

std::shared_ptr<Asset> AssetDecoder::Decode(AssetType type, std::string name, std::span<const std::uint8_t> bytes) {
    switch (type) {
        case AssetType::Text:
            // Text takes its own copy, since the span only views bytes owned elsewhere.
            return std::make_shared<TextAsset>(std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        case AssetType::Data: return DataAsset::Decode(std::move(name), bytes);
        case AssetType::Texture: return Texture::Decode(std::move(name), bytes);
        case AssetType::AudioClip: return AudioClipAsset::Decode(std::move(name), bytes);
        case AssetType::ObjectTemplate: return ObjectTemplate::Decode(std::move(name), bytes);
        case AssetType::Scene: return SceneAsset::Decode(std::move(name), bytes);
        case AssetType::Manifest: {
            auto manifest = AssetBundleManifest::Decode(bytes);
            // Manifest decoding takes no name and leaves the fixed kAssetName on the asset, so the
            // name passed in is put on afterwards.
            manifest->SetName(std::move(name));
            return manifest;
        }
        case AssetType::Typed: return TypedAsset::Decode(std::move(name), bytes);
        case AssetType::Font: return FontAsset::Decode(std::move(name), bytes);
        // Any names no payload kind, so it falls to the throw below. name is still intact there,
        // because each case that moves from it leaves the function.
        case AssetType::Any: break;
    }
    throw std::invalid_argument("asset \"" + name + "\" has no concrete type");
}

}  // namespace engine
