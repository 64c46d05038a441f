/*
 * Holds the name, stored value and editor label of each enumeration member as constant tables and
 * hands them out by type or by name. One EnumMember array per enumeration feeds kInfos, which
 * pairs it with the enumeration's name. EnumInfoOf picks an entry of kInfos by fixed position,
 * while AllEnums and FindEnum go through kAll, a list of pointers to the same entries. Everything
 * is constant data with static storage, so the references, pointers and spans returned stay valid
 * for the whole run.
 */
#include "shell/map/MapEnums.h"

#include <array>

namespace TileMapEditor {
namespace {

constexpr EnumMember kTileType[] = {{0, "Walkable", "可通行"}, {1, "Block", "障碍"}, {2, "Hidden", "隐藏"}};

// Values have gaps, here 5, 10, 99, 100, so a position in the table is not the value: the entry at
// index 6 has value 10. Keep values, names and order in step with the enum class in the header.
constexpr EnumMember kObjUIType[] = {
    {0, "None", "无"},
    {1, "UI_ShowEnemyPreview", "战斗预览"},
    {2, "UI_ShowBuffPickUp", "遗物选择"},
    {3, "UI_ShowHeroPickUp", "英雄选择（马车）"},
    {4, "UI_ShowCustomConfirm", "特定对话框"},
    {5, "UI_RewardBox", "进度宝箱"},
    {10, "UI_DynamicLevelEnemy", "动态难度敌人"},
    {99, "UI_Block", "障碍物"},
    {100, "UI_Trap", "可通行物件（陷阱）"},
};

constexpr EnumMember kTriggerType[] = {
    {0, "None", "无"},
    {101, "Global_EventCount", "全局计数器"},
    {201, "Tile_Click", "点击后，移动到相邻格触发"},
    {202, "Tile_MovePass", "经过触发"},
    {301, "Battle_End_Success", "战斗成功"},
    {302, "Battle_End_Fail", "战斗失败"},
    {401, "Object_Interact", "交互界面操作完毕"},
};

constexpr EnumMember kEffectType[] = {
    {0, "None", "无"},
    {101, "UX_Battle", "战斗"},
    {102, "Reward", "获得奖励"},
    {103, "UX_BuffBox", "交互-遗物选择"},
    {104, "UX_HeroPick", "交互-马车，援助英雄选择"},
    {105, "UX_Cargo", "交互-迷宫货车购物"},
    {201, "Pop_Alert", "提示-提示框"},
    {202, "Pop_Message", "提示-飘字"},
    {203, "UX_StoryTeller", "提示-剧情对话"},
    {204, "Pop_Log", "提示-日志"},
    {301, "Value_ChangeHp", "数值-血量"},
    {303, "Value_ChangeResurrect", "数值-复活"},
    {401, "Map_TileChange", "地图-格子状态"},
    {402, "Map_AddObj", "地图-加物品"},
    {403, "Map_RemoveObj", "地图-减物品"},
    {404, "Map_RemoveTileObj", "地图-按格子ID减物品"},
    {501, "Play_ScreenEffect", "特效-屏幕空间特效"},
    {502, "Play_TileEffect", "特效-格子特效"},
    {601, "RemoveEffect", "特效-移除格子特效"},
    {701, "CameraMove", "镜头-移镜头"},
    {702, "CameraWait", "镜头-镜头停止"},
    {801, "SightChange", "视野-开视野"},
    {901, "Teleport", "传送"},
    {902, "Teleport_Map", "传送到下一层"},
    {1001, "ChangeCountTime", "修改计数器"},
    {1101, "AddHeroToBag", "获得指定英雄"},
    {1201, "AddBuffToBag", "获得指定遗物"},
    {1301, "ChangeEnemyState", "强化敌人"},
    {1401, "RemoveBuffFromBag", "移除指定遗物"},
    {1501, "ChangeHpByFilter", "按筛选条件改变英雄血量和能量"},
    {1601, "ShowOrHideSkeletonEffect", "显示或隐藏物件骨骼特效"},
    {1602, "PlaySkeletonAnimOnObj", "播放物件骨骼动画"},
    {1603, "PlayerTintColor", "主角颜色闪动"},
};

constexpr EnumMember kRuleCheckType[] = {
    {0, "None", "无"}, {1, "CountTime", "计数器"}, {2, "Relic", "遗物"}, {3, "Hero", "英雄"}, {6, "HasObj", "地图是否存在物件"},
};
constexpr EnumMember kCompareType[] = {{1, "LessThan", "小于"}, {2, "Equal", "等于"}, {3, "MoreThan", "大于"}};
constexpr EnumMember kHasType[] = {{0, "None", "没有"}, {1, "Has", "拥有"}};
constexpr EnumMember kValueCompareType[] = {{1, "Less", "小于"}, {2, "Equal", "等于"}, {3, "MoreThan", "大于"}};
constexpr EnumMember kEffectCameraMoveType[] = {
    {0, "Foward", "单向"}, {1, "FowardBackward", "往返"}, {2, "Back", "返回当前位置"}};
constexpr EnumMember kEffectChangeValueType[] = {{0, "None", "增量"}, {1, "Override", "全量"}};
constexpr EnumMember kEditTileType[] = {{1, "AddTile", "变为联通"}, {2, "RemoveTile", "变为不联通"}};
constexpr EnumMember kEditTypeSubType[] = {
    {1, "RemoveBlock", "移除障碍"}, {2, "RemoveTileBlock", "移除障碍和单元格"}, {3, "AddTile", "创建单元格"}};

// The order is fixed by the EnumInfoOf specialisations below, which use literal indexes; add new
// entries at the end. The first name includes its owner, so FindEnum finds "GameTileData.TileType"
// but not "TileType".
constexpr EnumInfo kInfos[] = {
    {"GameTileData.TileType", kTileType},
    {"ObjUIType", kObjUIType},
    {"TriggerType", kTriggerType},
    {"EffectType", kEffectType},
    {"RuleCheckType", kRuleCheckType},
    {"CompareType", kCompareType},
    {"HasType", kHasType},
    {"ValueCompareType", kValueCompareType},
    {"EffectCameraMoveType", kEffectCameraMoveType},
    {"EffectChangeValueType", kEffectChangeValueType},
    {"EditTileType", kEditTileType},
    {"EditTypeSubType", kEditTypeSubType},
};

// Built at compile time from the addresses of the kInfos entries, and sized from kInfos, so a new
// entry is picked up without a change here.
constexpr std::array<const EnumInfo*, std::size(kInfos)> kAll = [] {
    std::array<const EnumInfo*, std::size(kInfos)> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = &kInfos[i];
    return out;
}();

}  // namespace

// Each index must be the position of that enumeration in kInfos. The compiler cannot notice a
// mismatch, because every entry has the same type.
template <> const EnumInfo& EnumInfoOf<TileType>() { return kInfos[0]; }
template <> const EnumInfo& EnumInfoOf<ObjUIType>() { return kInfos[1]; }
template <> const EnumInfo& EnumInfoOf<TriggerType>() { return kInfos[2]; }
template <> const EnumInfo& EnumInfoOf<EffectType>() { return kInfos[3]; }
template <> const EnumInfo& EnumInfoOf<RuleCheckType>() { return kInfos[4]; }
template <> const EnumInfo& EnumInfoOf<CompareType>() { return kInfos[5]; }
template <> const EnumInfo& EnumInfoOf<HasType>() { return kInfos[6]; }
template <> const EnumInfo& EnumInfoOf<ValueCompareType>() { return kInfos[7]; }
template <> const EnumInfo& EnumInfoOf<EffectCameraMoveType>() { return kInfos[8]; }
template <> const EnumInfo& EnumInfoOf<EffectChangeValueType>() { return kInfos[9]; }
template <> const EnumInfo& EnumInfoOf<EditTileType>() { return kInfos[10]; }
template <> const EnumInfo& EnumInfoOf<EditTypeSubType>() { return kInfos[11]; }

// The view covers a static array, so callers may keep it.
std::span<const EnumInfo* const> AllEnums() { return kAll; }

// Compares the full name, case included, and gives nullptr for an unknown one, so callers must
// check the result.
const EnumInfo* FindEnum(std::string_view name) {
    for (const EnumInfo* e : kAll)
        if (e->name == name) return e;
    return nullptr;
}

}  // namespace TileMapEditor
