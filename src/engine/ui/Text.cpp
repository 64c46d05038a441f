#include "engine/ui/Text.h"

#include <algorithm>

namespace engine {

namespace {

// Decodes one UTF-8 sequence at s[i]; malformed bytes count as one narrow character each.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return extra == 0 ? b : U'?';
    }
    char32_t cp = b & (0x7Fu >> (extra + 1));
    for (int k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return U'?';
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

bool IsWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1FAFF) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

float Text::MeasureWidth(std::string_view text, int fontSize) {
    float widest = 0, line = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = NextCodePoint(text, i);
        if (cp == U'\n') {
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        if (cp == U'\t') {
            line += 2.0f * static_cast<float>(fontSize);
            continue;
        }
        line += static_cast<float>(fontSize) * (IsWide(cp) ? 1.0f : 0.5f);
    }
    return std::max(widest, line);
}

int Text::LineCount(std::string_view text) {
    if (text.empty()) return 0;
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

float Text::PreferredWidth() const { return MeasureWidth(text_, fontSize); }

float Text::PreferredHeight() const {
    return static_cast<float>(LineCount(text_)) * static_cast<float>(fontSize) * lineSpacing;
}

}  // namespace engine
