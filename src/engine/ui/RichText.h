#pragma once
// Text whose string may carry markup: <b>, <i>, <color=#RRGGBB[AA]>,
// <size=N> and links <a href=...>...</a>, each closed by its </tag>. A tag
// that is not one of these, is malformed or closes nothing stays in the text
// as written, so a stray "<" never swallows what follows. Metrics are Text's
// font-free ones, taken over the visible text with each run at its own size.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class RichText : public Graphic {
public:
    std::string_view TypeName() const override { return "RichText"; }

    // A stretch of visible text with one style; size 0 means the component's fontSize.
    struct Run {
        std::string text;
        bool bold = false;
        bool italic = false;
        std::optional<Color> color;
        int size = 0;
        int link = -1;  // index into Links(), -1 outside links
    };
    // A link's target and the visible characters (code points, from 0) it covers.
    struct Link {
        std::string href;
        int start = 0;
        int length = 0;
    };
    struct Markup {
        std::string visible;
        std::vector<Run> runs;
        std::vector<Link> links;
    };
    static Markup Parse(std::string_view text);

    const std::string& GetText() const { return text_; }
    void SetText(std::string text);

    // The text with its markup stripped.
    const std::string& VisibleText() const { return markup_.visible; }
    const std::vector<Run>& Runs() const { return markup_.runs; }
    const std::vector<Link>& Links() const { return markup_.links; }
    // The link covering visible character `index`, or null.
    const Link* LinkAt(int index) const;

    std::string font;
    int fontSize = 14;
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;

    // Width of the longest visible line; height of the lines, each as high as
    // its largest run.
    float PreferredWidth() const;
    float PreferredHeight() const;

private:
    std::string text_;
    Markup markup_;
};

}  // namespace engine
