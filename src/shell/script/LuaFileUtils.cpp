/*
 * Turns script names into paths and bytes. ReadFile tries the downloaded copy, then asks FindFile
 * to fill the name into the search patterns in order and loads the result through LoadManager. The
 * pattern list decides which of several files of one name wins, and FindFileError walks the same
 * list to report a miss.
 */
#include "shell/script/LuaFileUtils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"
#include "shell/resources/LoadManager.h"
#include "shell/resources/PathText.h"
#include "shell/script/LuaConst.h"

namespace {

using pathtext::EndsWith;
using pathtext::Lower;

constexpr std::string_view kLuaSuffix = ".lua";

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
    // The search resumes behind the inserted text, so a replacement that itself contains `what` is
    // not expanded again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// "ui/Main.lua" and "ui/Main" both give "ui/Main", so filling "Lua64/?.lua" never doubles the
// suffix.
std::string WithoutLuaSuffix(std::string_view name) {
    if (EndsWith(name, kLuaSuffix)) name.remove_suffix(kLuaSuffix.size());
    return std::string(name);
}

}  // namespace

LuaFileUtils::LuaFileUtils() : is64Platform(sizeof(void*) != 4) { instance = this; }

LuaFileUtils::~LuaFileUtils() {
    // A newer loader may have taken over the instance; destroying an older one must leave it in
    // place.
    if (instance == this) instance = nullptr;
}

bool LuaFileUtils::IsRooted(std::string_view path) {
    if (path.empty()) return false;
    if (path.front() == '/' || path.front() == '\\') return true;
    // The character after the colon is not looked at, so "C:ui" counts as rooted too.
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string LuaFileUtils::FolderToPattern(std::string_view folder) {
    std::string pattern(folder);
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    // "Lua64" and "Lua64/" both end up as "Lua64/?.lua", which lets AddSearchPath recognise them
    // as the same pattern.
    if (!EndsWith(pattern, "/")) pattern += '/';
    return pattern + "?.lua";
}

bool LuaFileUtils::AddSearchPath(const std::string& path, bool front) {
    // Patterns are compared as exact text. One that is already listed keeps its place, even when
    // `front` is set.
    if (std::find(searchPaths.begin(), searchPaths.end(), path) != searchPaths.end()) return false;
    if (front) searchPaths.insert(searchPaths.begin(), path);
    else searchPaths.push_back(path);
    return true;
}

bool LuaFileUtils::RemoveSearchPath(const std::string& path) {
    auto it = std::find(searchPaths.begin(), searchPaths.end(), path);
    if (it == searchPaths.end()) return false;
    searchPaths.erase(it);
    return true;
}

std::optional<LuaFileUtils::Bytes> LuaFileUtils::ReadFile(std::string_view fileName) {
    if (beZip) {
        engine::Log::Error(std::string("LuaFileUtils: reading scripts from bundles is not supported in this build: ") +
                           std::string(fileName));
        return std::nullopt;
    }
    if (auto downloaded = ReadDownLoadFile(fileName)) return downloaded;
    auto path = FindFile(fileName);
    // FindFile answers the empty name with an empty path, which counts as not found here.
    if (!path || path->empty()) return std::nullopt;
    // Needed for rooted names, which FindFile returns without checking that the file exists.
    if (!LoadManager::FileExists(*path, LoadSource::Auto)) return std::nullopt;
    return LoadManager::LoadData(*path, LoadSource::Auto);
}

std::optional<std::string> LuaFileUtils::FindFile(std::string_view fileName) const {
    if (fileName.empty()) return std::string();
    if (IsRooted(fileName)) {
        std::string rooted(fileName);
        if (!EndsWith(rooted, kLuaSuffix)) rooted += kLuaSuffix;
        return rooted;
    }
    std::string name = WithoutLuaSuffix(fileName);
    for (const std::string& pattern : searchPaths) {
        std::string candidate = ReplaceAll(pattern, "?", name);
        // The first hit ends the search, so a pattern added at the front overrides later ones.
        if (LoadManager::FileExists(candidate, LoadSource::Auto)) return candidate;
    }
    return std::nullopt;
}

std::optional<LuaFileUtils::Bytes> LuaFileUtils::ReadDownLoadFile(std::string_view fileName) const {
    std::string name(fileName);
    if (!EndsWith(name, kLuaSuffix)) name += kLuaSuffix;
    std::string candidate;
    if (IsRooted(name)) {
        candidate = Lower(name);
    } else {
        // On a 64-bit build "ui/Main" becomes "lua64/ui/main.lua" below the data folder.
        candidate = LoadManager::Application_persistentDataPath() + "/" + LoadManager::DATA + "/" +
                    (is64Platform ? "lua64/" : "lua/") + Lower(name);
    }
    std::error_code ec;
    // The error_code overload does not throw; a path that can't be examined is treated as no file.
    if (!std::filesystem::is_regular_file(candidate, ec)) return std::nullopt;
    std::ifstream in(candidate, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::string LuaFileUtils::FindFileError(std::string_view fileName) const {
    // Rooted names are not tried against the patterns, so there is no list of tried files to give.
    if (IsRooted(fileName)) return std::string(fileName);
    std::string name = WithoutLuaSuffix(fileName);
    std::string text;
    for (const std::string& pattern : searchPaths) text += "\n\tno file '" + pattern + "'";
    // Filled in once over the joined text, so each listed line shows a path as FindFile would try
    // it.
    return ReplaceAll(std::move(text), "?", name);
}

std::string LuaFileUtils::GetOSDir() { return LuaConst::osDir; }
