#pragma once
// Configuration of the script host: where the authoring tree and the
// downloaded script folders lie.
#include <string>

class LuaConst {
public:
    LuaConst() = delete;

    static constexpr const char* osDir = "Android";
    static constexpr bool openLuaSocket = true;
    static constexpr bool openLuaDebugger = false;

    // The application data path followed by "/Cellars/Lua" (authoring tree).
    static std::string luaDir();
    // "<writable data folder>/Android/Lua".
    static std::string luaResDir();
    // luaResDir followed by "/mobdebug/".
    static std::string zbsDir();
};
