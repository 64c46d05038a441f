#pragma once
// Text whose string may carry markup (engine/text/RichMarkup.h: bold, italic,
// colour, size and links). Metrics are Text's font-free ones, taken over the
// visible text with each run at its own size.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/RichMarkup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class RichText : public Graphic {
public:
    std::string_view TypeName() const override { return "RichText"; }

    // The markup's parts; the parser lives with the text layout, which reads them too.
    using Run = RichRun;
    using Link = RichLink;
    using Markup = RichMarkup;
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
