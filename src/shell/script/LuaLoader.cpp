#include "shell/script/LuaLoader.h"

#include "shell/app/Facade.h"
#include "shell/app/ManagerName.h"
#include "shell/resources/ResourceManager.h"

LuaLoader::LuaLoader() { beZip = false; }

std::optional<bindings::ScriptFile> LuaLoader::Read(std::string_view fileName) {
    // Tracebacks name the file the way it was found.
    if (!beZip)
        if (auto downloaded = ReadDownLoadFile(fileName))
            return bindings::ScriptFile{std::string(downloaded->begin(), downloaded->end()), "@" + std::string(fileName)};
    auto bytes = ReadFile(fileName);
    if (!bytes) return std::nullopt;
    auto found = FindFile(fileName);
    std::string chunk = found && !found->empty() ? *found : std::string(fileName);
    return bindings::ScriptFile{std::string(bytes->begin(), bytes->end()), "@" + chunk};
}

ResourceManager* LuaLoader::resMgr() {
    if (!m_resMgr) m_resMgr = Facade::GetManager<ResourceManager>(ManagerName::Resource);
    return m_resMgr;
}
