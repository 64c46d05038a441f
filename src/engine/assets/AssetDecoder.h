#pragma once
// Payload bytes of a bundle entry -> the asset object of its kind. Pure: safe
// on the loader thread.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetType.h"

namespace engine {

class AssetDecoder {
public:
    // Throws std::invalid_argument with the reason when the bytes do not hold
    // an asset of that kind.
    static std::shared_ptr<Asset> Decode(AssetType type, std::string name, std::span<const std::uint8_t> bytes);
};

}  // namespace engine
