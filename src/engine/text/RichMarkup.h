#pragma once
// Markup inside a text string: <b>, <i>, <color=#RRGGBB[AA]>, <size=N> and
// links <a href=...>...</a>, each closed by its </tag>. A tag that is not one
// of these, is malformed or closes nothing stays in the text as written, so a
// stray "<" never swallows what follows.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"

namespace engine {

// A stretch of visible text with one style; size 0 means the text's own size.
struct RichRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    std::optional<Color> color;
    int size = 0;
    int link = -1;  // index into the links, -1 outside links
};

// A link's target and the visible characters (code points, from 0) it covers.
struct RichLink {
    std::string href;
    int start = 0;
    int length = 0;
};

struct RichMarkup {
    std::string visible;
    std::vector<RichRun> runs;
    std::vector<RichLink> links;

    static RichMarkup Parse(std::string_view text);
};

}  // namespace engine
