#pragma once
// Classic hex dumps for diagnostics: offset, hex digits in groups of eight,
// then the bytes as characters (a middle dot for control bytes).
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class Binutils {
public:
    // "<null>" for a missing array. Throws std::invalid_argument when
    // bytesPerLine is not positive.
    static std::string HexDump(std::optional<std::span<const std::byte>> bytes, int bytesPerLine = 16);
    // Dumps the UTF-8 bytes of a string.
    static std::string HexDump(std::string_view text, int bytesPerLine = 16);
};
