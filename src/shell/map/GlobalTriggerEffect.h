#pragma once
// Triggers that apply to the whole map of the editing scene.
#include "engine/core/Component.h"
#include "shell/map/AssetRef.h"
#include "shell/map/TriggerEffect.h"

class GlobalTriggerEffect : public engine::Component {
public:
    std::string_view TypeName() const override { return "GlobalTriggerEffect"; }

    TileMapEditor::OptionalList<TileMapEditor::AssetRef<TileMapEditor::TriggerEffect>> triggerEffectList =
        TileMapEditor::NewList<TileMapEditor::AssetRef<TileMapEditor::TriggerEffect>>();
};
