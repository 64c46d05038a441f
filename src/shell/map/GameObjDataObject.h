#pragma once
// The stored form of a placed object, kept in GameMapData.objList. Its
// triggers are stored inline as TriggerEffectData records.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "shell/map/AssetRef.h"
#include "shell/map/EnumParser.h"
#include "shell/map/GameObjData.h"
#include "shell/map/GridVector.h"
#include "shell/map/TriggerEffectData.h"

namespace TileMapEditor {

class GameObjDataObject {
public:
    GameObjDataObject() = default;
    // Copies the placed object; `uiParams` is the same list object as the
    // source's, the triggers become new stored records (missing ones skipped;
    // absent when the source has none).
    explicit GameObjDataObject(const GameObjData& objData);

    std::int32_t id = 0;
    bool canPass = true;
    bool visible = true;
    bool isRewardBox = false;
    bool isHpSpring = false;
    Vector2Int ipos{};
    std::optional<std::string> assetPath;
    std::optional<std::string> assetName;
    std::int32_t uiShowType = 0;
    OptionalList<std::int32_t> uiParams;
    std::optional<std::string> skeletonEffect;
    bool isEffectShow = false;
    std::int32_t layer = 6;
    bool isHideOriginSprite = true;
    bool isShowEffectOnRemove = true;
    OptionalList<std::shared_ptr<TriggerEffectData>> triggerEffects;
    bool removeAfterTriggerIsOver = false;
    std::int32_t layerFix = 0;
    bool overridePosition = false;
    engine::Vector3 objPosition{};
    engine::Vector3 objRotation{};
    engine::Vector3 objScale{};
    std::int32_t dynamicLevel = 1;

    // ShowUITypeNames / ShowUITypes.
    static const EnumParser::Lists& ShowUITypeLists() { return EnumParser::ListsOf<ObjUIType>(); }
};

}  // namespace TileMapEditor
