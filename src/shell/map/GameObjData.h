/*
 * Holds the editable state of a placed object as a scene component. GameObjDataObject's
 * constructor copies these fields except template_, so a new field has to be added there as well
 * to be stored. The defaults here match the ones in the stored form.
 */
#pragma once
// A placed object in the map editor's scene; GameObjDataObject is its stored form.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "shell/map/AssetRef.h"
#include "shell/map/GridVector.h"
#include "shell/map/TileObjTemplate.h"
#include "shell/map/TriggerEffect.h"

namespace TileMapEditor {

class GameObjData : public engine::Component {
public:
    std::string_view TypeName() const override { return "GameObjData"; }

    engine::Ref<TileObjTemplate> template_;  // "template" to scripts and files
    std::int32_t id = 0;
    bool canPass = true;
    bool visible = true;
    bool isRewardBox = false;
    bool isHpSpring = false;
    std::int32_t dynamicLevel = 1;
    Vector2Int ipos{};
    std::optional<std::string> assetPath;
    std::optional<std::string> assetName;
    std::optional<std::string> skeletonEffect;
    bool isEffectShow = false;
    bool isHideOriginSprite = true;
    bool isShowEffectOnRemove = true;
    std::int32_t uiShowType = 0;  // an ObjUIType value
    // The stored form takes this same list object rather than a copy, so edits made through either
    // one show in both.
    OptionalList<std::int32_t> uiParams;
    // Refers to trigger assets; a destroyed one reads as nothing and is left out of the stored
    // form.
    OptionalList<AssetRef<TriggerEffect>> triggerEffects;
    bool removeAfterTriggerIsOver = false;
    std::int32_t layerFix = 0;
    bool overridePosition = false;
    engine::Vector3 objPosition{};
    engine::Vector3 objRotation{};
    engine::Vector3 objScale{};
    std::int32_t layer = 6;
};

}  // namespace TileMapEditor
