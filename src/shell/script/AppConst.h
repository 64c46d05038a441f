#pragma once
// Fixed configuration the scripts read. The three plain strings marked
// settable may be changed by scripts; the rest are constants or follow from
// the running environment.
#include <string>

class AppConst {
public:
    AppConst() = delete;

    // Product setting holding the download server's host ("https://updates.example").
    static constexpr const char* DownloadHostSetting = "downloadHost";
    static constexpr const char* DefaultDownloadHost = "https://localhost";
    // Folder of the version script on that host.
    static constexpr const char* DownloadPath = "/updatyen/zs/";

    // The download server's built-in base URL: the host setting followed by
    // DownloadPath, ending with a slash. The version check uses it when the
    // package has no URL configuration file.
    static std::string updateServerUrl();

    // Settable by scripts.
    static inline std::string configUrl;
    static inline std::string tableDownloadUrl;
    static inline std::string ConfigPath = "/sea/lua/Configs";

    static constexpr const char* channelCODE = "0";
    static constexpr const char* channelName = "Oversea";
    static constexpr const char* AppName = "Cellars";
    static constexpr const char* LuaTempDir = "Lua/";
    static constexpr const char* AppPrefix = "Cellars_";
    static constexpr const char* ExtName = ".unity3d";
    static constexpr const char* WebUrl = "";

    // The name of the package data folder.
    static std::string AssetDir();
    // The application data path followed by "/Cellars".
    static std::string FrameworkRoot();

    // Not visible to scripts.
    static constexpr bool DebugMode = false;
    static constexpr bool ExampleMode = false;
    static constexpr bool UpdateMode = false;
    static constexpr bool LuaByteMode = false;
    static constexpr bool LuaBundleMode = false;
};
