#pragma once
// The player's command line.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct PlayerOptions {
    std::filesystem::path packageDir;
    std::filesystem::path dataDir;
    bool battleEditor = false;
    std::optional<long> frames;     // run this many frames, then quit
    std::optional<double> seconds;  // run this long (engine time), then quit
    std::optional<float> fixedDt;   // fixed frame time, no sleeping
    double fps = 60;                // target rate of the real clock
    std::vector<std::string> settings;  // KEY=VALUE overrides
    std::optional<std::string> network;  // wifi, mobile or none
    std::filesystem::path audioOut;       // write what the mixer plays to this WAV file
    std::filesystem::path inputFile;      // timed input events to replay (JSON lines)
    bool reportScreen = false;          // log the loading screen's status lines and dialogs
    std::string answerDialogs = "none"; // press "confirm" or "cancel" on its dialogs
    std::string javaClassPath;          // run the Java side on a JVM with this class path (as Android)
    bool help = false;

    // Throws std::invalid_argument naming the flag and the value at fault.
    static PlayerOptions Parse(const std::vector<std::string>& args);
    static std::string Usage();
};
