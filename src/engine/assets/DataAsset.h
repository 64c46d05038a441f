#pragma once
// A configuration asset: a JSON value (a colour table, a settings block).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/assets/Asset.h"

namespace engine {

class DataAsset : public Asset {
public:
    static constexpr AssetType kType = AssetType::Data;
    DataAsset(std::string name, nlohmann::json value);
    std::string_view TypeName() const override { return "DataAsset"; }

    const nlohmann::json& Value() const { return value_; }

    // Parses JSON bytes; throws std::invalid_argument with the parser's reason.
    static std::shared_ptr<DataAsset> Decode(std::string name, std::span<const std::uint8_t> bytes);

protected:
    void ReleasePayload() override;

private:
    nlohmann::json value_;
};

}  // namespace engine
