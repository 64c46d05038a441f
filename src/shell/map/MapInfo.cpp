/*
 * Fills the scene's settings component from a map asset by plain member assignment, so a setting
 * added to both classes is loaded only once it is copied here too.
 */
#include "shell/map/MapInfo.h"

#include "shell/map/GameMapData.h"

void MapInfo::LoadFormMapData(const TileMapEditor::GameMapData& gmd) {
    mapNameId = gmd.mapNameId;
    mapInfoId = gmd.mapInfoId;
    unlockBarrierId = gmd.unlockBarrierId;
    boxCount = gmd.boxCount;
    bigBoxCount = gmd.bigBoxCount;
    preMapId = gmd.preMapId;
    haveFog = gmd.haveFog;
    startDir = gmd.startDir;
    haveSpecialSightRule = gmd.haveSpecialSightRule;
    unFogObjId = gmd.unFogObjId;
    moveOnIce = gmd.moveOnIce;
    passByEventCount = gmd.passByEventCount;
}
