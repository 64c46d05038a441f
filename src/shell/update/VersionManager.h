#pragma once
// The hot update's version check and patch step (registered as
// "Versionmanager"). Every outcome is reported through the event
// "ui_on_versionupdate_message" with a MessageStruct, which the loading
// screen and the scripts receive.
//
// Version check: NeedUpdateClient asks the download server for the current
// application build and content patch. Patch step: StartUpdateVersion
// downloads each listed package into the writable data folder (resuming a
// partial file), checks its MD5, unpacks it over the data folder on a
// background job, and finally records the new patch version.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Routine.h"
#include "shell/app/Manager.h"

class VersionManager : public Manager {
public:
    enum class Message : std::int32_t {
        None = 0,
        CheckClientVersionFailed = 1,
        CheckVersion = 2,
        CheckVersionFailed = 3,
        Download = 4,
        DownloadSucc = 5,
        DownloadUseMobileData = 6,
        DownloadUseWifi = 7,
        DownloadFailed = 8,
        ZipError = 9,
        Unzip = 10,
        UnzipFailed = 11,
        Finish = 12,
        UpdateClient = 13,
        RequestFailed = 14,
    };
    struct MessageStruct {
        MessageStruct(Message e_, std::vector<std::any> param_) : e(e_), param(std::move(param_)) {}
        Message e;
        std::vector<std::any> param;
    };

    static constexpr const char* VERSION_FILE = "version.txt";
    static constexpr const char* VERSION_INFO_FILE = "versioninfo.txt";
    static constexpr const char* UI_ON_VERSIONUPDATE_MESSAGE = "ui_on_versionupdate_message";
    static constexpr const char* URL_CONFIG_FILE = "res/internal/configurl.txt";
    static constexpr const char* APP_ID = "com.velkaro.orb.wardens";
    // A download over a carrier network from this size on needs the player's consent.
    static constexpr std::int64_t kLargeDownloadSize = 157286400;
    // Settings: the default download host, and how long a download may
    // receive nothing before it counts as a network failure.
    static constexpr const char* kStallTimeoutSetting = "downloadStallTimeout";
    static constexpr int kDefaultStallTimeout = 60;

    std::string_view TypeName() const override { return "VersionManager"; }
    void OnStart() override;

    // --- version check
    nlohmann::json urlConfig;
    bool isUpdateVersion() const { return true; }
    // Outcome: true when the application must be updated, false when it is
    // current, nothing when the request failed.
    engine::Routine<std::optional<bool>> NeedUpdateClient();
    static std::string GetVersionTextPath();
    static std::string GetPatchFile(int localVersion, int newVersion);
    static std::string GetFullFile(int newVersion);
    static std::string GetDecivePath();
    // The request URL of the version check (reads VersionInfo and urlConfig).
    std::string VersionRequestUrl() const;

    // --- patch step
    static constexpr int maxDownloadRetryTime = 5;
    int downloadRetryTime = 0;  // shared by every package of the run
    int downloadRetryInterval = 2;
    static inline bool downloading = false;  // for scripts
    static inline bool pauseDownload = false;
    static inline std::int64_t curDownLoadSize = 0;
    static inline bool useMobileData = false;
    // Set while a package download is in flight; aborts it.
    std::function<void()> OnPause;

    // True when the content is up to date afterwards.
    engine::Routine<bool> StartUpdateVersion();
    engine::Routine<bool> UpdateVersion();
    engine::Routine<bool> UpdatePackage(std::string packageName, std::int64_t size, std::string md5Value);
    void CheckCanDownload();
    // Removes downloaded content from the writable data folder; on failure asks
    // the application to quit and throws again.
    static void ClearDownLoadData();

    // Where a package is saved: the writable data folder, the last step of
    // its name followed by the target patch version. Only for names that
    // PackageNameProblem accepts.
    static std::string PackageSavePath(const std::string& packageName);
    // Why a list entry's "file" cannot name a package ("" when it can): it
    // must be a relative path of plain steps (no "..", ".", empty step,
    // backslash or control character). Steps before the last one are folders
    // on the server only; the local file is always directly in the writable
    // data folder.
    static std::string PackageNameProblem(std::string_view packageName);

    static void Dispatch(Message e, std::vector<std::any> param = {});

    // Engine time before which no package is fetched again: set by every
    // failed download and every package that failed to verify or unpack, so
    // that no answer to the failure dialogs can turn retries into a tight loop.
    double RetryNotBefore() const { return retryNotBefore_; }

private:
    void LoadUrlConfig();
    void HoldRetries();
    double retryNotBefore_ = 0;
};
