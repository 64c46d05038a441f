#pragma once
// The version numbers of the installed application and content, process-wide
// for the whole run; scripts read and write every field.
#include <optional>
#include <string>

class VersionInfo {
public:
    VersionInfo() = delete;

    // JSON text of the URL configuration ("res/internal/configurl.txt").
    static inline std::optional<std::string> urlConfigStr;
    // Body of the last successful version response.
    static inline std::optional<std::string> onlineVersionInfo;
    static inline int resVersion = 1;      // sent as "cppversion"
    static inline int localPatchVer = 0;   // installed content patch
    static inline int onlinePatchVer = 0;  // newest patch the server announces
    static inline int dataVer = 0;         // scripts only
    static inline int cppVersion = 30;     // application build, sent as "client_version"
    static inline int coreVersion = 1;     // sent as "coreversion"
    static inline int buildVersion = 1;    // scripts only
    static inline int bundleVersion = 1;   // scripts only
};
