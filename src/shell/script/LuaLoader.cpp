/*
 * Serves script source and data files to the Lua state. Read pairs the bytes with a chunk name for
 * error messages, while ReadData hands out other files by relative path.
 */
#include "shell/script/LuaLoader.h"

#include "shell/app/Facade.h"
#include "shell/app/ManagerName.h"
#include "shell/resources/LoadManager.h"
#include "shell/resources/ResourceManager.h"

LuaLoader::LuaLoader() { beZip = false; }

std::optional<bindings::ScriptFile> LuaLoader::Read(std::string_view fileName) {
    // Tracebacks name the file the way it was found.
    if (!beZip)
        if (auto downloaded = ReadDownLoadFile(fileName))
            return bindings::ScriptFile{std::string(downloaded->begin(), downloaded->end()), "@" + std::string(fileName)};
    // Reached when the direct look for a downloaded copy gave nothing, so the search patterns
    // normally decide.
    auto bytes = ReadFile(fileName);
    if (!bytes) return std::nullopt;
    // ReadFile returns bytes alone, so the path is looked up again to name the chunk. Lua takes a
    // leading "@" to mean a file name.
    auto found = FindFile(fileName);
    std::string chunk = found && !found->empty() ? *found : std::string(fileName);
    return bindings::ScriptFile{std::string(bytes->begin(), bytes->end()), "@" + chunk};
}

std::optional<std::string> LuaLoader::ReadData(std::string_view path) {
    // Any ".." is refused, even inside a name such as "a..b".
    if (path.empty() || IsRooted(path) || path.find("..") != std::string_view::npos) return std::nullopt;
    if (!LoadManager::FileExists(path, LoadSource::Auto)) return std::nullopt;
    auto bytes = LoadManager::LoadData(path, LoadSource::Auto);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

ResourceManager* LuaLoader::resMgr() {
    // A null result is not remembered: the next call asks the facade again.
    if (!m_resMgr) m_resMgr = Facade::GetManager<ResourceManager>(ManagerName::Resource);
    return m_resMgr;
}
