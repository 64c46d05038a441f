#pragma once
// On an object template of the map editor: whether the cell under an object
// placed from it stays connected, and the trigger it brings.
#include "engine/core/Component.h"
#include "shell/map/AssetRef.h"
#include "shell/map/Trigger.h"

class TileObjTemplate : public engine::Component {
public:
    std::string_view TypeName() const override { return "TileObjTemplate"; }

    bool canPass = true;
    TileMapEditor::AssetRef<TileMapEditor::Trigger> trigger;
};
