/*
 * Compares names by folding only A to Z, so other bytes, including UTF-8 sequences, must match
 * exactly; Matches tries the full name, then the last segment, then the result of Stem.
 */
#include "engine/assets/AssetNames.h"

#include <algorithm>

namespace engine {
namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string AssetNames::ToLower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

bool AssetNames::EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view AssetNames::Stem(std::string_view stored) {
    if (auto slash = stored.find_last_of('/'); slash != std::string_view::npos) stored.remove_prefix(slash + 1);
    // Cuts at the first dot, so "ui/a.b.png" gives "a"; a segment that starts with a dot is kept
    // whole.
    if (auto dot = stored.find('.'); dot != std::string_view::npos && dot > 0) stored = stored.substr(0, dot);
    return stored;
}

bool AssetNames::Matches(std::string_view stored, std::string_view query) {
    // Without this, an empty query would match a stored name that ends in a slash.
    if (query.empty()) return false;
    if (EqualsIgnoreCase(stored, query)) return true;
    std::string_view segment = stored;
    if (auto slash = segment.find_last_of('/'); slash != std::string_view::npos) segment.remove_prefix(slash + 1);
    return EqualsIgnoreCase(segment, query) || EqualsIgnoreCase(Stem(stored), query);
}

}  // namespace engine
