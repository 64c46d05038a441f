/*
 * Gathers one trigger, its effects and its condition checks as references in a single asset.
 * TriggerEffectData's constructor reads such an object and copies the id, the count time and the
 * references that still hold.
 */
#pragma once
// An authored trigger: one trigger bound to its effects and condition checks.
#include <cstdint>

#include "engine/assets/Asset.h"
#include "shell/map/AssetRef.h"
#include "shell/map/Effect.h"
#include "shell/map/Trigger.h"
#include "shell/map/TriggerRuleCheck.h"

namespace TileMapEditor {

class TriggerEffect : public engine::Asset {
public:
    static constexpr std::string_view kDefaultName = "New TriggerEffect";
    explicit TriggerEffect(std::string name = std::string(kDefaultName))
        : Asset(std::move(name), engine::AssetType::Typed) {}
    std::string_view TypeName() const override { return "TriggerEffect"; }

    std::int32_t id = 0;
    AssetRef<Trigger> trigger;
    OptionalList<AssetRef<Effect>> effects;
    // Arrives in TriggerEffectData as checkRule; an empty list there turns into an absent one.
    OptionalList<AssetRef<TriggerRuleCheck>> preCheck;
    std::int32_t countTime = -1;  // -1: not set
    std::int32_t triggerId = 0;
    OptionalList<std::int32_t> effectsIds;
    OptionalList<std::int32_t> checkRuleId;
};

}  // namespace TileMapEditor
