/*
 * Parses JSON bytes into a value that the asset holds until its payload is released.
 */
#include "engine/assets/DataAsset.h"

#include <stdexcept>

namespace engine {

DataAsset::DataAsset(std::string name, nlohmann::json value) : Asset(std::move(name), kType), value_(std::move(value)) {}

std::shared_ptr<DataAsset> DataAsset::Decode(std::string name, std::span<const std::uint8_t> bytes) {
    // The final false turns off exceptions; a parse failure comes back as a discarded value
    // instead.
    auto value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) throw std::invalid_argument("not valid JSON");
    return std::make_shared<DataAsset>(std::move(name), std::move(value));
}

void DataAsset::ReleasePayload() { value_ = nullptr; }

}  // namespace engine
