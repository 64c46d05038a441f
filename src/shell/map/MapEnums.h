#pragma once
// The enumerations of the map model. Every member carries the label the map
// editor shows beside its value (its description); EnumParser turns them into
// the editor's index-aligned label and value lists.
#include <cstdint>
#include <span>
#include <string_view>

namespace TileMapEditor {

struct EnumMember {
    std::int32_t value;
    std::string_view name;
    std::string_view description;
};

// An enumeration as data: its name and its members in ascending value order.
struct EnumInfo {
    std::string_view name;
    std::span<const EnumMember> members;
};

enum class TileType : std::int32_t { Walkable = 0, Block = 1, Hidden = 2 };

enum class ObjUIType : std::int32_t {
    None = 0,
    UI_ShowEnemyPreview = 1,
    UI_ShowBuffPickUp = 2,
    UI_ShowHeroPickUp = 3,
    UI_ShowCustomConfirm = 4,
    UI_RewardBox = 5,
    UI_DynamicLevelEnemy = 10,
    UI_Block = 99,
    UI_Trap = 100,
};

enum class TriggerType : std::int32_t {
    None = 0,
    Global_EventCount = 101,
    Tile_Click = 201,
    Tile_MovePass = 202,
    Battle_End_Success = 301,
    Battle_End_Fail = 302,
    Object_Interact = 401,
};

enum class EffectType : std::int32_t {
    None = 0,
    UX_Battle = 101,
    Reward = 102,
    UX_BuffBox = 103,
    UX_HeroPick = 104,
    UX_Cargo = 105,
    Pop_Alert = 201,
    Pop_Message = 202,
    UX_StoryTeller = 203,
    Pop_Log = 204,
    Value_ChangeHp = 301,
    Value_ChangeResurrect = 303,
    Map_TileChange = 401,
    Map_AddObj = 402,
    Map_RemoveObj = 403,
    Map_RemoveTileObj = 404,
    Play_ScreenEffect = 501,
    Play_TileEffect = 502,
    RemoveEffect = 601,
    CameraMove = 701,
    CameraWait = 702,
    SightChange = 801,
    Teleport = 901,
    Teleport_Map = 902,
    ChangeCountTime = 1001,
    AddHeroToBag = 1101,
    AddBuffToBag = 1201,
    ChangeEnemyState = 1301,
    RemoveBuffFromBag = 1401,
    ChangeHpByFilter = 1501,
    ShowOrHideSkeletonEffect = 1601,
    PlaySkeletonAnimOnObj = 1602,
    PlayerTintColor = 1603,
};

enum class RuleCheckType : std::int32_t { None = 0, CountTime = 1, Relic = 2, Hero = 3, HasObj = 6 };
enum class CompareType : std::int32_t { LessThan = 1, Equal = 2, MoreThan = 3 };
enum class HasType : std::int32_t { None = 0, Has = 1 };
enum class ValueCompareType : std::int32_t { Less = 1, Equal = 2, MoreThan = 3 };
// "Foward" is the stored spelling.
enum class EffectCameraMoveType : std::int32_t { Foward = 0, FowardBackward = 1, Back = 2 };
enum class EffectChangeValueType : std::int32_t { None = 0, Override = 1 };
enum class EditTileType : std::int32_t { AddTile = 1, RemoveTile = 2 };
enum class EditTypeSubType : std::int32_t { RemoveBlock = 1, RemoveTileBlock = 2, AddTile = 3 };

// The description of each enumeration above.
template <class E>
const EnumInfo& EnumInfoOf();

// Every enumeration of the model, for lookups by name ("ObjUIType").
std::span<const EnumInfo* const> AllEnums();
const EnumInfo* FindEnum(std::string_view name);

}  // namespace TileMapEditor
