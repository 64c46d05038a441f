#pragma once
// The desktop player: builds the environment and the world, sets up the
// start-up scene ("GameManager" with the game or battle-editor entry), then
// steps frames until the game quits or the run limit is reached. A run also
// ends, with its own exit status and a one-line summary, when it cannot go
// on by itself: the scripts failed to start, a dialog nobody can answer came
// up, or (--strict) an error was logged.
#include <memory>
#include <optional>
#include <string>

#include "PlayerOptions.h"

namespace engine {
class Environment;
class World;
}  // namespace engine

class LoadingScreenWatch;

class Player {
public:
    // Exit statuses besides 0 and the code a script passes to the quit request.
    static constexpr int kStartFailed = 1;
    static constexpr int kBadCommandLine = 2;
    static constexpr int kScriptsFailed = 3;
    static constexpr int kUnanswerableDialog = 4;
    static constexpr int kErrorsLogged = 5;

    struct Failure {
        int status;
        std::string summary;  // one line, without the program name
    };

    explicit Player(PlayerOptions options);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Start-up; false (with an "[error]" line) on a fatal start-up error.
    bool Start();
    // Steps one frame; false once the game asked to quit, the limit is
    // reached or the run failed.
    bool Step();
    // The application-quit path; returns the exit status (the failure's, when the run failed).
    int Quit();
    // Start, Step until done, Quit; a failure's summary goes to standard error.
    int Run();
    const std::optional<Failure>& RunFailure() const { return failure_; }

    engine::World& World() { return *world_; }
    engine::Environment& Environment() { return *env_; }
    long FramesRun() const { return frames_; }

private:
    void CheckFailure();
    void CheckErrorsLogged();
    PlayerOptions options_;
    struct ErrorCount;
    std::shared_ptr<ErrorCount> errors_;  // shared with the log listener, which may run on any thread
    int errorListener_ = 0;
    LoadingScreenWatch* watch_ = nullptr;
    std::optional<Failure> failure_;
    std::unique_ptr<engine::Environment> env_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<class EnvironmentScope> scope_;
    long frames_ = 0;
    bool quit_ = false;
};
