/*
 * Formats bytes as text lines of offset, hex columns and characters. Each line starts as a row of
 * spaces that the digits overwrite in place, so a short last line keeps its alignment, and the
 * characters are appended after it.
 */
#include "shell/net/Binutils.h"

#include <stdexcept>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Appends the code point 32..255 (or the middle dot) as UTF-8.
void AppendCharacter(std::string& out, unsigned byte) {
    const unsigned code = byte < 32 ? 0xB7u : byte;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else {
        // Codes from 0x80 up take two UTF-8 bytes: the middle dot 0xB7 becomes C2 B7.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string Binutils::HexDump(std::optional<std::span<const std::byte>> bytes, int bytesPerLine) {
    if (!bytes) return "<null>";
    if (bytesPerLine <= 0) {
        throw std::invalid_argument("HexDump: bytesPerLine must be positive, got " + std::to_string(bytesPerLine));
    }
    const std::size_t perLine = static_cast<std::size_t>(bytesPerLine);
    const std::size_t firstHex = 11;
    // Three columns per byte, one more per gap between groups, two before the characters: 16 bytes
    // per line give 11 + 48 + 1 + 2 = 62.
    const std::size_t charColumn = firstHex + 3 * perLine + (perLine - 1) / 8 + 2;
    const std::span<const std::byte> data = *bytes;

    std::string out;
    for (std::size_t line = 0; line < data.size(); line += perLine) {
        // Hex part as ASCII columns; characters after it may take two bytes.
        std::string hex(charColumn, ' ');
        // Highest digit first: the second line of a 16-byte dump has offset 16 and shows 00000010.
        for (int d = 0; d < 8; ++d) hex[static_cast<std::size_t>(d)] = kHexDigits[(line >> (4 * (7 - d))) & 0xF];
        std::size_t column = firstHex;
        std::string chars;
        for (std::size_t j = 0; j < perLine; ++j) {
            if (j > 0 && j % 8 == 0) ++column;
            const std::size_t at = line + j;
            if (at < data.size()) {
                const auto value = std::to_integer<unsigned>(data[at]);
                hex[column] = kHexDigits[value >> 4];
                hex[column + 1] = kHexDigits[value & 0xF];
                AppendCharacter(chars, value);
            } else {
                chars += ' ';
            }
            column += 3;
        }
        out += hex;
        out += chars;
        out += '\n';
    }
    return out;
}

// Empty text gives an empty dump, not "<null>", because a span is present.
std::string Binutils::HexDump(std::string_view text, int bytesPerLine) {
    return HexDump(std::span<const std::byte>(reinterpret_cast<const std::byte*>(text.data()), text.size()),
                   bytesPerLine);
}
