#pragma once
// Raw bytes from a bundle (text files, binary tables), readable as UTF-8 text.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace engine {

class TextAsset : public Asset {
public:
    static constexpr AssetType kType = AssetType::Text;
    TextAsset(std::string name, std::vector<std::uint8_t> bytes);
    std::string_view TypeName() const override { return "TextAsset"; }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // The bytes as they stand (no decoding, no byte-order-mark removal).
    std::string Text() const { return std::string(bytes_.begin(), bytes_.end()); }

protected:
    void ReleasePayload() override;

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace engine
