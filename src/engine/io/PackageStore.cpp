/*
 * Validates package paths by splitting them at slashes and rebuilding them from the segments that
 * count. A path is either refused with a log line or returned in one canonical spelling.
 */
#include "engine/io/PackageStore.h"

#include "engine/core/Log.h"

namespace engine {
namespace {

std::optional<std::string> Refuse(std::string_view path, std::string_view reason) {
    std::string line = "PackageStore: refused path \"";
    // A NUL would cut the log line short; show it escaped.
    for (char c : path) {
        if (c == '\0') line += "\\0";
        else line += c;
    }
    line += "\": ";
    line += reason;
    Log::Error(line);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> PackageStore::NormalizePath(std::string_view path) {
    if (path.empty()) return Refuse(path, "empty path");
    if (path.find('\0') != std::string_view::npos) return Refuse(path, "contains a NUL character");
    if (path.find('\\') != std::string_view::npos) return Refuse(path, "contains a backslash");
    if (path.front() == '/') return Refuse(path, "absolute path");

    std::string out;
    out.reserve(path.size());
    bool first = true;
    std::size_t start = 0;
    // "a//./b/" comes out as "a/b". The <= lets a trailing slash give one last empty segment,
    // which is skipped; after the final segment, start is size + 1 and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".") continue;
        // Refused even where it would stay inside, as in "a/../b".
        if (segment == "..") return Refuse(path, "escapes the package root");
        // `first` clears only once a segment is kept, so "./C:/x" is caught too.
        if (first && segment.size() == 2 && segment[1] == ':') return Refuse(path, "drive letter");
        if (!out.empty()) out += '/';
        out += segment;
        first = false;
    }
    if (out.empty()) return Refuse(path, "names the package root, not a file");
    return out;
}

}  // namespace engine
