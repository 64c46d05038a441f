#pragma once
// The stored form of an authored trigger, kept inline in placed objects and
// maps. Built from a TriggerEffect, it keeps only references to assets that
// still exist; the id lists of the source are not carried over.
#include <cstdint>

#include "shell/map/AssetRef.h"
#include "shell/map/TriggerEffect.h"

namespace TileMapEditor {

class TriggerEffectData {
public:
    TriggerEffectData() = default;
    explicit TriggerEffectData(const TriggerEffect& triggerEffect);

    std::int32_t id = 0;
    std::int32_t countTime = -1;
    AssetRef<Trigger> trigger;
    OptionalList<AssetRef<Effect>> effects;
    OptionalList<AssetRef<TriggerRuleCheck>> checkRule;
};

}  // namespace TileMapEditor
