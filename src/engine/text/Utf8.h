#pragma once
// UTF-8 text to code points, and the code point classes layout needs. Malformed bytes become U+FFFD one byte at a
// time, so a damaged string still lays out with every character counted.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Utf8 {
public:
    // Decodes the sequence at s[i] and moves i past it.
    static char32_t Next(std::string_view s, std::size_t& i);
    static std::vector<char32_t> Decode(std::string_view s);
    // CJK ideographs, kana, Hangul, full-width forms and emoji: characters
    // drawn about a square wide, between which a line may break without a space.
    static bool IsWide(char32_t cp);
};

}  // namespace engine
