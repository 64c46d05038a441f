/*
 * Turns a placed scene object into its stored form. Plain fields are copied, the parameter list is
 * shared, and live trigger references become TriggerEffectData records of their own.
 */
#include "shell/map/GameObjDataObject.h"

namespace TileMapEditor {

GameObjDataObject::GameObjDataObject(const GameObjData& objData)
    : id(objData.id),
      canPass(objData.canPass),
      visible(objData.visible),
      isRewardBox(objData.isRewardBox),
      isHpSpring(objData.isHpSpring),
      ipos(objData.ipos),
      assetPath(objData.assetPath),
      assetName(objData.assetName) {
    // An absent or empty source list leaves this field absent. A source list holding only dead
    // references still gives a list, but an empty one.
    if (objData.triggerEffects && !objData.triggerEffects->empty()) {
        triggerEffects = NewList<std::shared_ptr<TriggerEffectData>>();
        // The test has to come before the dereference, since a dead reference yields a null
        // pointer.
        for (const AssetRef<TriggerEffect>& te : *objData.triggerEffects)
            if (te) triggerEffects->push_back(std::make_shared<TriggerEffectData>(*te));
    }
    removeAfterTriggerIsOver = objData.removeAfterTriggerIsOver;
    uiShowType = objData.uiShowType;
    uiParams = objData.uiParams;  // shared on purpose
    skeletonEffect = objData.skeletonEffect;
    isEffectShow = objData.isEffectShow;
    layer = objData.layer;
    isHideOriginSprite = objData.isHideOriginSprite;
    isShowEffectOnRemove = objData.isShowEffectOnRemove;
    overridePosition = objData.overridePosition;
    layerFix = objData.layerFix;
    objPosition = objData.objPosition;
    objRotation = objData.objRotation;
    objScale = objData.objScale;
    dynamicLevel = objData.dynamicLevel;
}

}  // namespace TileMapEditor
