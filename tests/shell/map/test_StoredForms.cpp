// Authored triggers and placed objects into their stored forms.
#include <gtest/gtest.h>

#include <memory>

#include "shell/map/CheckRule.h"
#include "shell/map/GameMapData.h"
#include "shell/map/GameObjDataObject.h"
#include "shell/map/TriggerEffectData.h"
#include "shell/map/TriggerRuleCheck.h"

using namespace TileMapEditor;

namespace {

std::shared_ptr<Effect> NewEffect(int id) {
    auto e = std::make_shared<Effect>();
    e->id = id;
    return e;
}

// Absent here means a null list pointer. countTime is copied as it stands, so the -1 is the
// default of a new TriggerEffect.
TEST(TriggerEffectData, WithoutEffectsOrChecksTheListsStayAbsent) {
    TriggerEffect te;
    te.id = 4;
    TriggerEffectData d(te);
    EXPECT_EQ(d.id, 4);
    EXPECT_EQ(d.countTime, -1);
    EXPECT_EQ(d.effects, nullptr);
    EXPECT_EQ(d.checkRule, nullptr);
    EXPECT_FALSE(d.trigger);

    te.effects = NewList<AssetRef<Effect>>();  // present but empty: still absent in the stored form
    te.countTime = 3;
    TriggerEffectData d2(te);
    EXPECT_EQ(d2.effects, nullptr);
    EXPECT_EQ(d2.countTime, 3);
}

// The four source entries are effect 1, effect 2 (deleted), effect 3 and an empty reference.
// Conversion keeps those that still lead to an asset, so the result is effect 1 and effect 3
// without a gap; positions in the stored list need not match those in the source.
TEST(TriggerEffectData, DeletedAndMissingReferencesAreDroppedInOrder) {
    auto e1 = NewEffect(1), e2 = NewEffect(2), e3 = NewEffect(3);
    auto check = std::make_shared<TriggerRuleCheck>();
    auto trigger = std::make_shared<Trigger>();
    TriggerEffect te;
    te.effects = NewList<AssetRef<Effect>>();
    *te.effects = {AssetRef<Effect>(e1), AssetRef<Effect>(e2), AssetRef<Effect>(e3), AssetRef<Effect>()};
    te.preCheck = NewList<AssetRef<TriggerRuleCheck>>();
    te.preCheck->push_back(check);
    te.trigger = trigger;
    // Deletion has to come before the conversion, because that is when entries are dropped. e2 and
    // trigger still hold the objects, so it is the deletion and not a lost pointer that makes the
    // references read as nothing.
    e2->DestroyAsset();
    trigger->DestroyAsset();

    TriggerEffectData d(te);
    ASSERT_NE(d.effects, nullptr);
    ASSERT_EQ(d.effects->size(), 2u);
    EXPECT_EQ((*d.effects)[0]->id, 1);
    EXPECT_EQ((*d.effects)[1]->id, 3);
    EXPECT_NE(d.effects, te.effects);  // a new list
    ASSERT_NE(d.checkRule, nullptr);
    EXPECT_EQ(d.checkRule->size(), 1u);
    EXPECT_FALSE(d.trigger);  // broken reference
}

// Whether the stored list exists depends on the source list having entries, counted before missing
// ones are dropped. One empty reference therefore gives a list of size 0, while a source list of
// size 0 gives a null pointer. Code that reads the stored form has to handle both.
TEST(TriggerEffectData, AllEntriesMissingGivesAnEmptyListNotNothing) {
    TriggerEffect te;
    te.effects = NewList<AssetRef<Effect>>();
    te.effects->push_back(AssetRef<Effect>());
    TriggerEffectData d(te);
    ASSERT_NE(d.effects, nullptr);
    EXPECT_TRUE(d.effects->empty());
}

// These pin the values a newly made record starts with, so changing one of the defaults shows up
// here.
TEST(Records, NewCheckRuleComparesEqualAndNewRuleCheckHasAnEmptyRuleList) {
    EXPECT_EQ(CheckRule().compareType, 2);
    TriggerRuleCheck check;
    ASSERT_NE(check.rules, nullptr);
    EXPECT_TRUE(check.rules->empty());
    EXPECT_EQ(TriggerEffect().countTime, -1);
    EXPECT_EQ(GameTileData().assetIndex, 1);
    EXPECT_EQ(GameMapData().startDir, 1);
}

TEST(GameObjDataObject, PlacedObjectWithoutTriggersIsStoredWithTriggersAbsent) {
    GameObjData obj;
    GameObjDataObject stored(obj);
    EXPECT_EQ(stored.triggerEffects, nullptr);
    // Present but empty, and still null after conversion, by the same rule as for a trigger's
    // effects.
    obj.triggerEffects = NewList<AssetRef<TriggerEffect>>();
    EXPECT_EQ(GameObjDataObject(obj).triggerEffects, nullptr);
}

TEST(GameObjDataObject, CopiesFieldsSharesUiParamsAndConvertsTriggersInOrder) {
    GameObjData obj;
    obj.id = 12;
    obj.canPass = false;
    obj.visible = false;
    obj.isRewardBox = true;
    obj.isHpSpring = true;
    obj.ipos = {3, -1};
    obj.assetPath = "Res/Obj/Chest.prefab";
    obj.assetName = "Chest";
    obj.skeletonEffect = "glow";
    obj.isEffectShow = true;
    obj.isHideOriginSprite = false;
    obj.isShowEffectOnRemove = false;
    obj.uiShowType = 99;
    obj.uiParams = NewList<std::int32_t>();
    *obj.uiParams = {7, 8};
    obj.removeAfterTriggerIsOver = true;
    obj.layerFix = -2;
    obj.overridePosition = true;
    obj.objPosition = {1, 2, 3};
    obj.objRotation = {0, 90, 0};
    obj.objScale = {2, 2, 2};
    obj.layer = 9;
    obj.dynamicLevel = 5;
    auto te1 = std::make_shared<TriggerEffect>();
    te1->id = 1;
    auto te2 = std::make_shared<TriggerEffect>();
    te2->id = 2;
    // Goes between two live triggers below, so that dropping it must close the gap: ids 1 and 2
    // end up at indexes 0 and 1.
    auto gone = std::make_shared<TriggerEffect>();
    gone->DestroyAsset();
    obj.triggerEffects = NewList<AssetRef<TriggerEffect>>();
    *obj.triggerEffects = {AssetRef<TriggerEffect>(te1), AssetRef<TriggerEffect>(gone), AssetRef<TriggerEffect>(te2)};

    GameObjDataObject s(obj);
    EXPECT_EQ(s.id, 12);
    EXPECT_FALSE(s.canPass || s.visible || s.isHideOriginSprite || s.isShowEffectOnRemove);
    EXPECT_TRUE(s.isRewardBox && s.isHpSpring && s.isEffectShow && s.removeAfterTriggerIsOver && s.overridePosition);
    EXPECT_EQ(s.ipos, (Vector2Int{3, -1}));
    EXPECT_EQ(s.assetPath, "Res/Obj/Chest.prefab");
    EXPECT_EQ(s.assetName, "Chest");
    EXPECT_EQ(s.skeletonEffect, "glow");
    EXPECT_EQ(s.uiShowType, 99);
    // The pointers are compared, not the contents, so a later change to the list through obj would
    // also show in s.
    EXPECT_EQ(s.uiParams, obj.uiParams);  // the same list object
    EXPECT_EQ(s.layerFix, -2);
    EXPECT_EQ(s.objPosition, (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(s.objRotation, (engine::Vector3{0, 90, 0}));
    EXPECT_EQ(s.objScale, (engine::Vector3{2, 2, 2}));
    EXPECT_EQ(s.layer, 9);
    EXPECT_EQ(s.dynamicLevel, 5);
    ASSERT_NE(s.triggerEffects, nullptr);
    ASSERT_EQ(s.triggerEffects->size(), 2u);
    EXPECT_EQ((*s.triggerEffects)[0]->id, 1);
    EXPECT_EQ((*s.triggerEffects)[1]->id, 2);
}

}  // namespace
