#pragma once
// What scripts and the shell ask of the running application.
#include <string>
#include <vector>

namespace engine {

class Application {
public:
    // The quit request is honoured by the player at the end of the frame.
    void Quit(int exitCode = 0) { quitRequested_ = true; exitCode_ = exitCode; }
    bool QuitRequested() const { return quitRequested_; }
    int ExitCode() const { return exitCode_; }

    const std::string& PlatformName() const { return platform_; }
    void SetPlatformName(std::string name) { platform_ = std::move(name); }
    bool IsMobilePlatform() const { return platform_ == "Android" || platform_ == "IPhonePlayer"; }

    // Screen sleep: -1 never sleeps, -2 follows the system setting.
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
    int SleepTimeout() const { return sleepTimeout_; }
    void SetSleepTimeout(int timeout) { sleepTimeout_ = timeout; }

    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    bool RunInBackground() const { return runInBackground_; }
    void SetRunInBackground(bool run) { runInBackground_ = run; }

    // A desktop has no browser to hand a link to: the URL is recorded (and
    // logged by the caller), never thrown; tests read it back.
    void OpenURL(std::string url) { openedUrls_.push_back(std::move(url)); }
    const std::vector<std::string>& OpenedURLs() const { return openedUrls_; }

    bool IsFocused() const { return focused_; }
    bool IsPaused() const { return paused_; }

private:
    friend class World;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    std::string platform_ = "LinuxPlayer";
    int sleepTimeout_ = SystemSetting;
    int targetFrameRate_ = -1;
    bool runInBackground_ = true;
    bool focused_ = true;
    bool paused_ = false;
    std::vector<std::string> openedUrls_;
};

}  // namespace engine
