/*
 * Joins base folders from LoadManager with fixed parts. zbsDir builds on luaResDir, so changing
 * that one moves both.
 */
#include "shell/script/LuaConst.h"

#include "shell/resources/LoadManager.h"
#include "shell/script/AppConst.h"

std::string LuaConst::luaDir() { return LoadManager::Application_dataPath() + "/" + AppConst::AppName + "/Lua"; }

std::string LuaConst::luaResDir() { return LoadManager::Application_persistentDataPath() + "/" + osDir + "/Lua"; }

std::string LuaConst::zbsDir() { return luaResDir() + "/mobdebug/"; }
