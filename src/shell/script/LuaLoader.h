#pragma once
// The client's script loader: the file finder of LuaFileUtils serving the
// Lua state's DoFile and require.
#include <optional>
#include <string>
#include <string_view>

#include "bind/ScriptLoader.h"
#include "shell/script/LuaFileUtils.h"

class ResourceManager;

class LuaLoader : public LuaFileUtils, public bindings::ScriptLoader {
public:
    LuaLoader();

    std::optional<bindings::ScriptFile> Read(std::string_view fileName) override;
    std::string NotFoundMessage(std::string_view fileName) const override { return FindFileError(fileName); }
    // Downloaded data first, then the package.
    std::optional<std::string> ReadData(std::string_view path) override;
    bool AddSearchPath(const std::string& pattern, bool front) override {
        return LuaFileUtils::AddSearchPath(pattern, front);
    }

    // The resource manager, looked up in the facade on first use.
    ResourceManager* resMgr();

private:
    ResourceManager* m_resMgr = nullptr;
};
