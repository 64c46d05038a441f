/*
 * Turns a marked-up string into visible text, runs of equal style and link ranges. The parser goes
 * through the bytes in order: at a '<' it looks for the closing '>' and tries what lies between as
 * a tag, and whatever is not a tag is copied to the output. Open tags are kept in a list, and the
 * style of each copied byte is worked out from it, so a tag takes effect merely by being added or
 * removed.
 */
#include "engine/text/RichMarkup.h"

#include <algorithm>
#include <charconv>

namespace engine {

namespace {

// An opened tag waiting for its close. Fields left at their defaults mean the tag does not set
// that property.
struct RichOpenTag {
    std::string name;
    std::optional<Color> color;
    int size = 0;
    int link = -1;
};

int RichHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A tag value with its quotes, if any, taken off; nullopt when they do not pair.
std::optional<std::string_view> RichUnquote(std::string_view v) {
    if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
        if (v.size() < 2 || v.back() != v.front()) return std::nullopt;
        return v.substr(1, v.size() - 2);
    }
    // A quote inside an unquoted value makes the tag malformed.
    if (v.find_first_of("\"'") != std::string_view::npos) return std::nullopt;
    return v;
}

std::optional<Color> RichColor(std::string_view v) {
    if ((v.size() != 7 && v.size() != 9) || v[0] != '#') return std::nullopt;
    float c[4] = {0, 0, 0, 1};
    // Steps over pairs of digits, i = 1, 3, 5, 7 filling c[0] to c[3]. "#FF8000" gives 1, 128/255
    // and 0, and alpha keeps its 1.
    for (std::size_t i = 1; i < v.size(); i += 2) {
        int hi = RichHex(v[i]), lo = RichHex(v[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{c[0], c[1], c[2], c[3]};
}

std::optional<int> RichSize(std::string_view v) {
    int n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole value must be digits, so "12px" fails, as do an empty value and one too large for
    // an int. Zero is refused because a size of 0 means "not set".
    if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 4096) return std::nullopt;
    return n;
}

// Offset of the '>' closing the tag that opens at s[at], or npos. Quoted
// values may hold '>'; another '<' first means this one is plain text.
std::size_t RichTagEnd(std::string_view s, std::size_t at) {
    // A quote that never closes runs to the end of the text and gives npos, which leaves the '<'
    // as plain text.
    char quote = 0;
    for (std::size_t j = at + 1; j < s.size(); ++j) {
        char c = s[j];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return j;
        } else if (c == '<') {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

class RichParser {
public:
    RichMarkup Run(std::string_view s) {
        for (std::size_t i = 0; i < s.size();) {
            if (s[i] == '<') {
                std::size_t end = RichTagEnd(s, i);
                if (end != std::string_view::npos && Tag(s.substr(i + 1, end - i - 1))) {
                    i = end + 1;
                    continue;
                }
            }
            // After a failed tag only the '<' itself is copied, and scanning resumes right behind
            // it. In "<<b>x" the first '<' becomes text and the second still opens bold.
            Append(s[i++]);
        }
        // A link still open at the end reaches to the last character; its length would otherwise
        // stay 0.
        for (auto& t : open_)
            if (t.link >= 0) CloseLink(t.link);
        return std::move(out_);
    }

private:
    bool Tag(std::string_view inner) {
        if (!inner.empty() && inner[0] == '/') return Close(inner.substr(1));
        RichOpenTag t;
        if (inner == "b" || inner == "i") {
            t.name = std::string(inner);
        } else if (inner.starts_with("color=")) {
            auto v = RichUnquote(inner.substr(6));
            t.color = v ? RichColor(*v) : std::nullopt;
            if (!t.color) return false;
            t.name = "color";
        } else if (inner.starts_with("size=")) {
            auto v = RichUnquote(inner.substr(5));
            auto n = v ? RichSize(*v) : std::nullopt;
            if (!n) return false;
            t.name = "size";
            t.size = *n;
        } else if (inner.starts_with("a ")) {
            std::string_view attr = inner.substr(2);
            // When only spaces follow, the search returns npos and min removes them all, leaving
            // an attribute that fails the next test.
            attr.remove_prefix(std::min(attr.find_first_not_of(' '), attr.size()));
            if (!attr.starts_with("href=")) return false;
            auto href = RichUnquote(attr.substr(5));
            // Links do not nest: a hit test must find one target per character.
            if (!href || href->empty() || CurrentLink() >= 0) return false;
            t.name = "a";
            t.link = static_cast<int>(out_.links.size());
            // The link starts at the next character to be copied; CloseLink fills in the length.
            out_.links.push_back({std::string(*href), chars_, 0});
        } else {
            return false;
        }
        open_.push_back(std::move(t));
        return true;
    }

    bool Close(std::string_view name) {
        // Searches from the innermost tag outwards, and tags may close out of order: in
        // "<b><i>x</b>y" the bold entry goes and y stays italic.
        auto it = std::find_if(open_.rbegin(), open_.rend(), [&](const RichOpenTag& t) { return t.name == name; });
        if (it == open_.rend()) return false;
        if (it->link >= 0) CloseLink(it->link);
        // A reverse iterator's base() is one past its element, hence the step before converting.
        open_.erase(std::next(it).base());
        return true;
    }

    void CloseLink(int link) { out_.links[link].length = chars_ - out_.links[link].start; }

    int CurrentLink() const {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it)
            if (it->link >= 0) return it->link;
        return -1;
    }

    RichRun Style() const {
        RichRun r;
        // Runs from the outermost tag to the innermost, so the inner colour or size wins and the
        // outer one returns once the inner closes.
        for (const auto& t : open_) {
            if (t.name == "b") r.bold = true;
            if (t.name == "i") r.italic = true;
            if (t.color) r.color = t.color;
            if (t.size) r.size = t.size;
            if (t.link >= 0) r.link = t.link;
        }
        return r;
    }

    void Append(char c) {
        RichRun style = Style();
        auto& runs = out_.runs;
        // A run starts only when a byte arrives in a different style. Tags around nothing
        // therefore leave no empty run, and "a<b></b>c" stays a single run "ac".
        if (runs.empty() || runs.back().bold != style.bold || runs.back().italic != style.italic ||
            runs.back().color != style.color || runs.back().size != style.size || runs.back().link != style.link)
            runs.push_back(std::move(style));
        runs.back().text += c;
        out_.visible += c;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars_;  // UTF-8 continuation bytes add no character
    }

    RichMarkup out_;
    std::vector<RichOpenTag> open_;
    int chars_ = 0;
};

}  // namespace

RichMarkup RichMarkup::Parse(std::string_view text) { return RichParser().Run(text); }

}  // namespace engine
