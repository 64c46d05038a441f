/*
 * Holds a marked-up string beside its parsed form and measures the visible text run by run.
 * SetText replaces both together, so links and metrics match the string.
 */
#include "engine/ui/RichText.h"

#include <algorithm>

#include "engine/ui/Text.h"

namespace engine {

RichText::Markup RichText::Parse(std::string_view text) { return RichMarkup::Parse(text); }

void RichText::SetText(std::string text) {
    markup_ = Parse(text);
    text_ = std::move(text);
}

const RichText::Link* RichText::LinkAt(int index) const {
    // The end is exclusive: start 3 and length 4 cover 3 to 6. The first match wins.
    for (const auto& l : markup_.links)
        if (index >= l.start && index < l.start + l.length) return &l;
    return nullptr;
}

float RichText::PreferredWidth() const {
    float widest = 0, line = 0;
    for (const auto& run : markup_.runs) {
        int size = run.size ? run.size : fontSize;
        std::string_view rest = run.text;
        // A line may span several runs, so its width carries over until a newline ends it.
        for (std::size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1)) {
            widest = std::max(widest, line + Text::MeasureWidth(rest.substr(0, nl), size));
            line = 0;
        }
        line += Text::MeasureWidth(rest, size);
    }
    return std::max(widest, line);
}

float RichText::PreferredHeight() const {
    if (markup_.visible.empty()) return 0;
    float total = 0;
    int tallest = 0;  // of the current line; 0 while no run has touched it
    for (const auto& run : markup_.runs) {
        int size = run.size ? run.size : fontSize;
        for (char c : run.text) {
            // The newline counts at its run's size. With fontSize 14, "A\n" at size 20 gives 20 +
            // 14 = 34 before line spacing.
            tallest = std::max(tallest, size);
            if (c == '\n') {
                total += static_cast<float>(tallest);
                tallest = 0;
            }
        }
    }
    // The last line, which may be empty after a final newline, as Text counts it.
    total += static_cast<float>(tallest ? tallest : fontSize);
    return total * lineSpacing;
}

}  // namespace engine
