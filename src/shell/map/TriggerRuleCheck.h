#pragma once
// A condition of a trigger: a list of rules, and effects that belong to it.
#include <cstdint>
#include <memory>

#include "engine/assets/Asset.h"
#include "shell/map/AssetRef.h"
#include "shell/map/CheckRule.h"
#include "shell/map/Effect.h"

namespace TileMapEditor {

class TriggerRuleCheck : public engine::Asset {
public:
    static constexpr std::string_view kDefaultName = "New CheckRule";
    explicit TriggerRuleCheck(std::string name = std::string(kDefaultName))
        : Asset(std::move(name), engine::AssetType::Typed) {}
    std::string_view TypeName() const override { return "TriggerRuleCheck"; }

    std::int32_t id = 0;
    OptionalList<std::shared_ptr<CheckRule>> rules = NewList<std::shared_ptr<CheckRule>>();  // empty, not absent
    OptionalList<AssetRef<Effect>> effect;
    bool needServerCheck = false;

    static const EnumParser::Lists& RuleCheckTypeLists() { return EnumParser::ListsOf<RuleCheckType>(); }
};

}  // namespace TileMapEditor
