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
    // Press "confirm" or "cancel" on its dialogs, or "none" (leave them up);
    // without it a dialog ends a headless run, since nobody can answer it.
    std::optional<std::string> answerDialogs;
    bool keepRunning = false;  // a failed script start or an unanswerable dialog does not end the run
    bool strict = false;       // an error or exception logged ends the run with a failure
    std::string logLevel = "info";      // lowest level printed: info, warning, error, exception
    std::filesystem::path logFile;      // every entry, with its time, appended here
    std::string javaClassPath;          // run the Java side on a JVM with this class path (as Android)
    bool help = false;

    // Throws std::invalid_argument naming the flag and the value at fault.
    static PlayerOptions Parse(const std::vector<std::string>& args);
    static std::string Usage();
};
