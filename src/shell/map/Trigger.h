#pragma once
// When something happens on a map: a trigger type and its parameters.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/assets/Asset.h"
#include "shell/map/AssetRef.h"
#include "shell/map/EnumParser.h"

namespace TileMapEditor {

class Trigger : public engine::Asset {
public:
    static constexpr std::string_view kDefaultName = "New Trigger";
    explicit Trigger(std::string name = std::string(kDefaultName)) : Asset(std::move(name), engine::AssetType::Typed) {}
    std::string_view TypeName() const override { return "Trigger"; }

    std::int32_t id = 0;
    TriggerType type = TriggerType::None;
    OptionalList<std::int32_t> intParams;
    std::optional<std::string> exportStr;  // kept as stored; nothing here writes or reads it

    static const EnumParser::Lists& TriggerTypeLists() { return EnumParser::ListsOf<TriggerType>(); }
};

}  // namespace TileMapEditor
