#pragma once
// A run of text drawn in its RectTransform. Metrics are simple and font-free:
// a narrow character is half the font size wide, a wide (CJK, emoji) one the
// full size, and a line is fontSize * lineSpacing high.
#include <string>
#include <string_view>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class Text : public Graphic {
public:
    std::string_view TypeName() const override { return "Text"; }

    const std::string& GetText() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

    std::string font;
    int fontSize = 14;
    float lineSpacing = 1;
    bool richText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;

    // Width of the longest line and height of all lines at this font size.
    float PreferredWidth() const;
    float PreferredHeight() const;

    // The same metrics for any text, so layout code can measure before it sets.
    static float MeasureWidth(std::string_view text, int fontSize);
    static int LineCount(std::string_view text);

private:
    std::string text_;
};

}  // namespace engine
