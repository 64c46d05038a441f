#include "shell/script/AppConst.h"

#include <filesystem>

#include "engine/io/Environment.h"
#include "shell/resources/LoadManager.h"

std::string AppConst::updateServerUrl() {
    std::string url = engine::Environment::Current().GetSettings().GetString(UpdateServerUrlSetting);
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

std::string AppConst::AssetDir() {
    return std::filesystem::path(LoadManager::PackageDataFolder()).filename().generic_string();
}

std::string AppConst::FrameworkRoot() { return LoadManager::Application_dataPath() + "/" + AppName; }
