/*
 * Holds an asset's raw bytes; release swaps in an empty vector, as clear() would keep the memory.
 */
#include "engine/assets/TextAsset.h"

namespace engine {

TextAsset::TextAsset(std::string name, std::vector<std::uint8_t> bytes)
    : Asset(std::move(name), kType), bytes_(std::move(bytes)) {}

void TextAsset::ReleasePayload() { std::vector<std::uint8_t>().swap(bytes_); }

}  // namespace engine
