#pragma once
// A typed record asset: the name of its type and its fields as JSON, as a
// bundle stores it ({"type": "...", "fields": {...}}). The engine checks only
// that shape; what the type and its fields mean belongs to whoever registered
// the type. References to other assets are asset ids (paths below the
// content's assets folder), resolved by the reader.
//
// The object built from the record is kept here, so every reader of the same
// bundle entry shares one object, and it is destroyed with the record when
// its bundle is unloaded with its objects (a reference to it then reads as
// nothing).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/assets/Asset.h"

namespace engine {

class TypedAsset : public Asset {
public:
    static constexpr AssetType kType = AssetType::Typed;
    TypedAsset(std::string name, std::string recordType, nlohmann::ordered_json fields);
    std::string_view TypeName() const override { return "TypedAsset"; }

    const std::string& RecordType() const { return recordType_; }
    const nlohmann::ordered_json& Fields() const { return fields_; }

    // The object built from this record, if one was.
    const std::shared_ptr<Asset>& Instance() const { return instance_; }
    void SetInstance(std::shared_ptr<Asset> instance) { instance_ = std::move(instance); }

    // {"type": name, "fields": object}; throws std::invalid_argument naming
    // what is wrong with the shape.
    static std::shared_ptr<TypedAsset> Decode(std::string name, std::span<const std::uint8_t> bytes);
    static std::shared_ptr<TypedAsset> FromJson(std::string name, const nlohmann::ordered_json& record);
    // The stored form, fields in the order they were given.
    nlohmann::ordered_json ToJson() const;

protected:
    void ReleasePayload() override;

private:
    std::string recordType_;
    nlohmann::ordered_json fields_;
    std::shared_ptr<Asset> instance_;
};

}  // namespace engine
