#pragma once
// Reports errors to the game's crash-report server. The component listens to
// the engine log, keeps every error and exception whose stack trace it has not
// seen before and posts them one at a time (CrashLogPoster). Scripts fill in
// who and where the player is and may post texts of their own with AddLog.
//
// Only entries logged on the main thread are seen: worker-thread entries are
// marked by the log and passed over.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "shell/platform/CrashLogPoster.h"

class CrashLogger : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "CrashLogger"; }

    // The crash-report host comes from this setting; scheme, port and path are fixed.
    static constexpr const char* HostSetting = "crashReportHost";
    static constexpr int EndpointPort = 20080;
    static constexpr const char* EndpointPath = "/updatyen/zs/saverror2.php";
    // "http://HOST:20080/updatyen/zs/saverror2.php"; empty for an empty host.
    // A host given as "name:port" keeps that port (a local server in tests).
    static std::string EndpointFor(std::string_view host);

    static CrashLogger* instance;
    static std::string sBundleID;  // sent as "game"
    static std::string sUserID;    // sent as "userid"; set by scripts
    static std::string sServerID;  // sent as "server"; set by scripts
    static bool sInitSuccess;      // for scripts; not read here
    static std::string sVersion;   // sent as "version"; set by scripts
    static bool sIsTest() { return _sIsTest; }
    static void sIsTest(bool value) { _sIsTest = value; }
    // Every post goes here. Made from the host setting when the first
    // reporter is created, unless already set.
    static std::string _server;

    void OnCreate() override;
    void OnDestroy() override;
    void OnFrame() override { Update(); }

    // The log handler: errors and exceptions with an unseen stack trace are queued.
    void LogCallback(const std::string& condition, const std::string& stackTrace, engine::LogType type);
    // Queues a report of `log` as it stands; no deduplication.
    void AddLog(const std::string& log);
    // The queue step: when no post is in flight, starts the next one.
    void Update();
    bool _IsPosting() const { return _currentPoster && !_currentPoster->isDone; }

    std::size_t QueuedReports() const { return _loaderQueue.size(); }

    // Back to the initial values (a new run in the same process, tests).
    static void Reset();

private:
    static bool _sIsTest;

    std::unordered_set<std::string> _errorCacheList;  // stack traces already reported; never shrinks
    std::deque<std::shared_ptr<CrashLogPoster>> _loaderQueue;
    std::shared_ptr<CrashLogPoster> _currentPoster;
    int listener_ = 0;
};
