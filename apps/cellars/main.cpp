// cellars: the desktop player.
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Player.h"
#include "PlayerOptions.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    PlayerOptions options;
    try {
        options = PlayerOptions::Parse(args);
    } catch (const std::invalid_argument& e) {
        engine::Log::Error(std::string("cellars: ") + e.what());
        std::cerr << PlayerOptions::Usage();
        return Player::kBadCommandLine;
    }
    if (options.help) {
        std::cout << PlayerOptions::Usage();
        return 0;
    }
    Player player(std::move(options));
    return player.Run();
}
