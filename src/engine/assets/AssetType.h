#pragma once
// The kinds of asset a bundle can hold. The numeric values are stored in
// bundle files; never renumber them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class AssetType : std::uint8_t {
    Any = 0,             // a request for any kind (the base object type)
    ObjectTemplate = 1,  // a JSON tree of scene objects, instantiated into a World
    Texture = 2,         // a PNG image, decoded into readable pixels
    Text = 3,            // raw bytes, readable as text
    Data = 4,            // a JSON configuration asset
    AudioClip = 5,       // PCM sound from a WAV file
    Scene = 6,           // a JSON list of root scene objects
    Manifest = 7,        // the bundle manifest of the "data" bundle
    Typed = 8,           // a JSON record of a named type whose fields refer to other assets by id
    Font = 9,            // a TrueType or OpenType font file
};

// "template", "texture", "text", "data", "audio", "scene", "manifest", "typed", "font", "any".
std::string_view AssetTypeName(AssetType type);
std::optional<AssetType> AssetTypeFromName(std::string_view name);
// True when an asset of kind `actual` satisfies a request for `requested`.
constexpr bool AssetTypeMatches(AssetType requested, AssetType actual) {
    return requested == AssetType::Any || requested == actual;
}

}  // namespace engine
