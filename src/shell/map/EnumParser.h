#pragma once
// Labelled lists of a model enumeration for the map editor: the values in
// ascending order and, index-aligned, each member's label followed by its
// value in parentheses ("战斗(101)").
#include <cstdint>
#include <string>
#include <vector>

#include "shell/map/MapEnums.h"

namespace TileMapEditor {

class EnumParser {
public:
    struct Lists {
        std::vector<std::string> names;     // entry i labels values[i]
        std::vector<std::int32_t> values;
    };

    static std::vector<std::int32_t> GetEnumValues(const EnumInfo& enumType);
    static std::vector<std::string> GetEnumDescriptions(const EnumInfo& enumType);
    // The bare label of the member with value `val`; "" when none has it.
    static std::string GetEnumValueDes(const EnumInfo& enumType, std::int32_t val);

    // Both lists, built the first time they are asked for and kept.
    template <class E>
    static const Lists& ListsOf() {
        static const Lists lists{GetEnumDescriptions(EnumInfoOf<E>()), GetEnumValues(EnumInfoOf<E>())};
        return lists;
    }
};

}  // namespace TileMapEditor
