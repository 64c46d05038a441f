/*
 * Finds script and data files below one root folder. Read strips a ".lua" ending, puts the name
 * into each search pattern in list order and returns the first regular file that opens;
 * NotFoundMessage builds its list from the same patterns. ReadData skips the patterns and takes
 * its path relative to the root as it stands.
 */
#include "bind/FolderScriptLoader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace bindings {

namespace {

// Replaces each "?", not just the first: "mods/?/?.lua" with "ui" gives "mods/ui/ui.lua".
std::string Fill(const std::string& pattern, const std::string& name) {
    std::string out;
    for (char c : pattern) {
        if (c == '?') out += name;
        else out += c;
    }
    return out;
}

}  // namespace

FolderScriptLoader::FolderScriptLoader(std::filesystem::path root) : root_(std::move(root)) {}

std::string FolderScriptLoader::Stem(std::string_view fileName) {
    std::string name(fileName);
    // Drops one ending so that "ui/main.lua" and "ui/main" name the same script; otherwise the
    // pattern's own ".lua" would be added a second time.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) name.resize(name.size() - 4);
    return name;
}

std::optional<ScriptFile> FolderScriptLoader::Read(std::string_view fileName) {
    if (fileName.empty()) return std::nullopt;
    std::string name = Stem(fileName);
    // A name may not climb out of the root.
    if (name.find("..") != std::string::npos || (!name.empty() && name.front() == '/')) return std::nullopt;
    for (const std::string& pattern : patterns_) {
        std::string relative = Fill(pattern, name);
        std::filesystem::path path = root_ / relative;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Lua takes a chunk name starting with "@" as a file name, so messages and tracebacks show
        // the path relative to the root.
        return ScriptFile{bytes.str(), "@" + relative};
    }
    return std::nullopt;
}

std::optional<std::string> FolderScriptLoader::ReadData(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos) return std::nullopt;
    std::ifstream in(root_ / std::filesystem::path(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string FolderScriptLoader::NotFoundMessage(std::string_view fileName) const {
    std::string name = Stem(fileName);
    std::string text;
    for (const std::string& pattern : patterns_) text += "\n\tno file '" + Fill(pattern, name) + "'";
    return text;
}

bool FolderScriptLoader::AddSearchPath(const std::string& pattern, bool front) {
    // A pattern already listed keeps its place, even when the call asks for the front.
    if (std::find(patterns_.begin(), patterns_.end(), pattern) != patterns_.end()) return false;
    if (front) patterns_.insert(patterns_.begin(), pattern);
    else patterns_.push_back(pattern);
    return true;
}

bool FolderScriptLoader::RemoveSearchPath(const std::string& pattern) {
    auto it = std::find(patterns_.begin(), patterns_.end(), pattern);
    if (it == patterns_.end()) return false;
    patterns_.erase(it);
    return true;
}

}  // namespace bindings
