/*
 * Works out the settings that depend on the environment or the load folders.
 */
#include "shell/script/AppConst.h"

#include <filesystem>

#include "engine/io/Environment.h"
#include "shell/resources/LoadManager.h"

std::string AppConst::updateServerUrl() {
    // The default stays when there is no current environment.
    std::string host = DefaultDownloadHost;
    if (engine::Environment::HasCurrent())
        host = engine::Environment::Current().GetSettings().GetString(DownloadHostSetting, DefaultDownloadHost);
    while (!host.empty() && host.back() == '/') host.pop_back();
    // DownloadPath starts with a slash, so trailing ones were cut from the host to avoid a double.
    return host + DownloadPath;
}

std::string AppConst::AssetDir() {
    return std::filesystem::path(LoadManager::PackageDataFolder()).filename().generic_string();
}

std::string AppConst::FrameworkRoot() { return LoadManager::Application_dataPath() + "/" + AppName; }
