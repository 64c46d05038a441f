/*
 * Holds one outcome of a trigger as plain data: a type number, a related id, and optional string
 * and integer parameters. As an engine asset it can be held through AssetRef, which reads as
 * nothing once the effect is destroyed.
 */
#pragma once
// What a trigger makes happen. `type` is stored as a plain integer.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/assets/Asset.h"
#include "shell/map/AssetRef.h"
#include "shell/map/EnumParser.h"

namespace TileMapEditor {

class Effect : public engine::Asset {
public:
    static constexpr std::string_view kDefaultName = "New Effect";
    explicit Effect(std::string name = std::string(kDefaultName)) : Asset(std::move(name), engine::AssetType::Typed) {}
    std::string_view TypeName() const override { return "Effect"; }

    std::int32_t id = 0;
    bool onlyClient = false;
    std::int32_t type = 0;  // an EffectType value
    std::int32_t relatedId = 0;
    std::optional<std::string> stringParam;
    // Absent and empty are different states, and copying this field shares the list object.
    OptionalList<std::int32_t> intParams;
    std::optional<std::string> exportStr;

    static const EnumParser::Lists& EffectTypeLists() { return EnumParser::ListsOf<EffectType>(); }
};

}  // namespace TileMapEditor
