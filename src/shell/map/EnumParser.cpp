/*
 * Builds the value and label lists behind EnumParser::ListsOf and looks up single labels. Both
 * lists come from the same sorted view of the members, which keeps them index-aligned.
 */
#include "shell/map/EnumParser.h"

#include <algorithm>

namespace TileMapEditor {
namespace {

// The stable sort leaves members with equal values in declaration order, so both lists place such
// aliases identically. The pointers refer into `e.members`.
std::vector<const EnumMember*> ByValue(const EnumInfo& e) {
    std::vector<const EnumMember*> out;
    for (const EnumMember& m : e.members) out.push_back(&m);
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->value < b->value; });
    return out;
}

}  // namespace

std::vector<std::int32_t> EnumParser::GetEnumValues(const EnumInfo& enumType) {
    std::vector<std::int32_t> out;
    for (const EnumMember* m : ByValue(enumType)) out.push_back(m->value);
    return out;
}

std::vector<std::string> EnumParser::GetEnumDescriptions(const EnumInfo& enumType) {
    std::vector<std::string> out;
    for (const EnumMember* m : ByValue(enumType))
        out.push_back(std::string(m->description) + "(" + std::to_string(m->value) + ")");
    return out;
}

std::string EnumParser::GetEnumValueDes(const EnumInfo& enumType, std::int32_t val) {
    // Scans in declaration order, so the first of several members sharing a value supplies the
    // label.
    for (const EnumMember& m : enumType.members)
        if (m.value == val) return std::string(m.description);
    return {};
}

}  // namespace TileMapEditor
