// Labelled value lists of the model's enumerations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/map/CheckRule.h"
#include "shell/map/EnumParser.h"
#include "shell/map/GameObjDataObject.h"
#include "shell/map/Trigger.h"
#include "shell/map/TriggerRuleCheck.h"

using namespace TileMapEditor;

namespace {

// One enumeration with the expected size of its list and its two end labels, each written as
// label(value).
struct ListCase {
    const char* enumName;
    std::size_t count;
    std::string first;
    std::string last;
};

const ListCase kLists[] = {
    {"ObjUIType", 9, "无(0)", "可通行物件（陷阱）(100)"},
    {"TriggerType", 7, "无(0)", "交互界面操作完毕(401)"},
    {"EffectType", 33, "无(0)", "主角颜色闪动(1603)"},
    {"RuleCheckType", 5, "无(0)", "地图是否存在物件(6)"},
    {"CompareType", 3, "小于(1)", "大于(3)"},
    {"HasType", 2, "没有(0)", "拥有(1)"},
    {"EffectCameraMoveType", 3, "单向(0)", "返回当前位置(2)"},
    {"EditTypeSubType", 3, "移除障碍(1)", "创建单元格(3)"},
};

// The parameter is only a name, so these cases reach the enumeration through FindEnum and not
// through its C++ type.
class EnumLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(EnumLists, DescriptionsAreLabelsWithValuesAlignedWithValues) {
    const EnumInfo* e = FindEnum(GetParam().enumName);
    ASSERT_NE(e, nullptr);
    auto names = EnumParser::GetEnumDescriptions(*e);
    auto values = EnumParser::GetEnumValues(*e);
    // The size is asserted, not just expected, because front, back and the indexing below need
    // lists that are filled and equally long.
    ASSERT_EQ(names.size(), GetParam().count);
    ASSERT_EQ(values.size(), names.size());
    EXPECT_EQ(names.front(), GetParam().first);
    EXPECT_EQ(names.back(), GetParam().last);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Rebuilds each entry from the value at the same index, so 99 with the label 障碍物 must read
        // 障碍物(99). A list shifted by one place fails here.
        EXPECT_EQ(names[i], EnumParser::GetEnumValueDes(*e, values[i]) + "(" + std::to_string(values[i]) + ")");
        if (i > 0) {
            // Strictly rising values rule out duplicates as well as disorder.
            EXPECT_LT(values[i - 1], values[i]);
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which the enumeration names satisfy.
INSTANTIATE_TEST_SUITE_P(EnumParser, EnumLists, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.enumName); });

TEST(EnumParser, ObjUITypeValuesAndLookups) {
    const EnumInfo& e = EnumInfoOf<ObjUIType>();
    EXPECT_EQ(EnumParser::GetEnumValues(e), std::vector<std::int32_t>({0, 1, 2, 3, 4, 5, 10, 99, 100}));
    EXPECT_EQ(EnumParser::GetEnumValueDes(e, 99), "障碍物");
    // 7 lies in the gap between 5 and 10; a value without a member gives an empty label, not an
    // error.
    EXPECT_EQ(EnumParser::GetEnumValueDes(e, 7), "");
}

TEST(EnumParser, EffectTypeSecondEntryIsBattleAndHasNo302) {
    auto names = EnumParser::GetEnumDescriptions(EnumInfoOf<EffectType>());
    EXPECT_EQ(names[1], "战斗(101)");
    EXPECT_EQ(EnumParser::GetEnumValueDes(EnumInfoOf<EffectType>(), 302), "");
    EXPECT_EQ(EnumParser::GetEnumValueDes(EnumInfoOf<RuleCheckType>(), 4), "");
}

TEST(EnumParser, StaticListsAreBuiltOnceAndShared) {
    const auto& a = GameObjDataObject::ShowUITypeLists();
    // Compares addresses: a second call has to return the same object, not an equal list built
    // afresh.
    EXPECT_EQ(&a, &GameObjDataObject::ShowUITypeLists());
    EXPECT_EQ(a.values, EnumParser::GetEnumValues(EnumInfoOf<ObjUIType>()));
    EXPECT_EQ(Trigger::TriggerTypeLists().names.size(), 7u);
    EXPECT_EQ(CheckRule::CompareTypeLists().values, std::vector<std::int32_t>({1, 2, 3}));
    // 4 and 5 are absent, so an entry's index is not its value: index 4 holds 6.
    EXPECT_EQ(TriggerRuleCheck::RuleCheckTypeLists().values, std::vector<std::int32_t>({0, 1, 2, 3, 6}));
}

TEST(EnumParser, EveryMemberOfEveryEnumerationHasALabel) {
    for (const EnumInfo* e : AllEnums()) {
        for (const EnumMember& m : e->members) {
            // Names the enumeration and the member, because the loop covers all of them in one
            // test.
            EXPECT_FALSE(m.description.empty()) << e->name << "." << m.name;
        }
    }
}

}  // namespace
