#pragma once
// The desktop player: builds the environment and the world, sets up the
// start-up scene ("GameManager" with the game or battle-editor entry), then
// steps frames until the game quits or the run limit is reached.
#include <memory>

#include "PlayerOptions.h"

namespace engine {
class Environment;
class World;
}  // namespace engine

class Player {
public:
    explicit Player(PlayerOptions options);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Start-up; false (with an "[error]" line) on a fatal start-up error.
    bool Start();
    // Steps one frame; false once the game asked to quit or the limit is reached.
    bool Step();
    // The application-quit path; returns the exit status.
    int Quit();
    // Start, Step until done, Quit.
    int Run();

    engine::World& World() { return *world_; }
    engine::Environment& Environment() { return *env_; }
    long FramesRun() const { return frames_; }

private:
    PlayerOptions options_;
    std::unique_ptr<engine::Environment> env_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<class EnvironmentScope> scope_;
    long frames_ = 0;
    bool quit_ = false;
};
