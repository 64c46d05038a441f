// cellars: the desktop player.
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "LogFile.h"
#include "Player.h"
#include "PlayerOptions.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    PlayerOptions options;
    try {
        options = PlayerOptions::Parse(args);
    } catch (const std::invalid_argument& e) {
        // Runs before SetConsoleLevel, as the requested level is unknown until parsing succeeds.
        engine::Log::Error(std::string("cellars: ") + e.what());
        std::cerr << PlayerOptions::Usage();
        return Player::kBadCommandLine;
    }
    if (options.help) {
        std::cout << PlayerOptions::Usage();
        return 0;
    }
    // Dereferenced without a test because Parse has already put any --log-level name through
    // ParseLevel and thrown if it was unknown.
    engine::Log::SetConsoleLevel(*engine::Log::ParseLevel(options.logLevel));
    // Declared before the player so that it is destroyed after it and stays open through the whole
    // run and the player's teardown.
    std::unique_ptr<LogFile> logFile;
    if (!options.logFile.empty()) {
        try {
            logFile = std::make_unique<LogFile>(options.logFile);
        } catch (const std::runtime_error& e) {
            engine::Log::Error(std::string("cannot start: ") + e.what());
            return Player::kStartFailed;
        }
    }
    Player player(std::move(options));
    return player.Run();
}
