/*
 * Turns stored JSON records into typed assets and back. Decode parses raw bytes and hands the
 * result to FromJson, which checks the shape and builds the asset; ToJson writes the same two
 * keys. ReleasePayload drops the fields and ends the object built from the record.
 */
#include "engine/assets/TypedAsset.h"

#include <stdexcept>

namespace engine {

TypedAsset::TypedAsset(std::string name, std::string recordType, nlohmann::ordered_json fields)
    : Asset(std::move(name), kType), recordType_(std::move(recordType)), fields_(std::move(fields)) {}

std::shared_ptr<TypedAsset> TypedAsset::Decode(std::string name, std::span<const std::uint8_t> bytes) {
    // The last argument turns off parse exceptions, so malformed input comes back as a discarded
    // value.
    auto record = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (record.is_discarded()) throw std::invalid_argument("not valid JSON");
    return FromJson(std::move(name), record);
}

std::shared_ptr<TypedAsset> TypedAsset::FromJson(std::string name, const nlohmann::ordered_json& record) {
    if (!record.is_object()) throw std::invalid_argument("$: expected an object with \"type\" and \"fields\"");
    // Since "fields" may be left out, a misspelt key would otherwise read as an empty record.
    for (auto& [key, value] : record.items())
        if (key != "type" && key != "fields") throw std::invalid_argument("$." + key + ": unknown key");
    auto type = record.find("type");
    if (type == record.end() || !type->is_string() || type->get<std::string>().empty())
        throw std::invalid_argument("$.type: expected a type name");
    auto fields = record.find("fields");
    if (fields != record.end() && !fields->is_object()) throw std::invalid_argument("$.fields: expected an object");
    return std::make_shared<TypedAsset>(std::move(name), type->get<std::string>(),
                                        fields == record.end() ? nlohmann::ordered_json::object() : *fields);
}

nlohmann::ordered_json TypedAsset::ToJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["type"] = recordType_;
    out["fields"] = fields_;
    return out;
}

void TypedAsset::ReleasePayload() {
    fields_ = nullptr;
    // Destroyed explicitly because other holders may keep the pointer alive after the reset.
    if (instance_) instance_->DestroyAsset();
    instance_.reset();
}

}  // namespace engine
