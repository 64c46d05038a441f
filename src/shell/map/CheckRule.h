#pragma once
// One condition of a rule check. The stored values are plain integers; nothing
// checks that they name enumeration members.
#include <cstdint>

#include "shell/map/EnumParser.h"

namespace TileMapEditor {

class CheckRule {
public:
    std::int32_t type = 0;                                       // a RuleCheckType value
    std::int32_t targetId = 0;
    std::int32_t targetValue = 0;
    std::int32_t compareType = static_cast<std::int32_t>(CompareType::Equal);

    static const EnumParser::Lists& CompareTypeLists() { return EnumParser::ListsOf<CompareType>(); }
    static const EnumParser::Lists& HasTypeLists() { return EnumParser::ListsOf<HasType>(); }
};

}  // namespace TileMapEditor
