/*
 * Measures text by adding up fixed per-character widths and counting newlines; the preferred sizes
 * apply this to the stored string.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/text/Utf8.h"

namespace engine {

float Text::MeasureWidth(std::string_view text, int fontSize) {
    float widest = 0, line = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = Utf8::Next(text, i);
        if (cp == U'\n') {
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        if (cp == U'\t') {
            line += 2.0f * static_cast<float>(fontSize);
            continue;
        }
        line += static_cast<float>(fontSize) * (Utf8::IsWide(cp) ? 1.0f : 0.5f);
    }
    // The last line has no newline to record it, so it is compared here.
    return std::max(widest, line);
}

int Text::LineCount(std::string_view text) {
    if (text.empty()) return 0;
    // A trailing newline opens one more line: "a\n" counts as 2.
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

float Text::PreferredWidth() const { return MeasureWidth(text_, fontSize); }

float Text::PreferredHeight() const {
    return static_cast<float>(LineCount(text_)) * static_cast<float>(fontSize) * lineSpacing;
}

}  // namespace engine
