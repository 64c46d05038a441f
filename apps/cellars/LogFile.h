#pragma once
// Every engine log entry, whatever the console shows, appended to a file with
// its time: what a run said can be read afterwards in full.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

class LogFile {
public:
    // Throws std::runtime_error naming the file and the reason when it cannot be opened.
    explicit LogFile(const std::filesystem::path& path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

private:
    struct Sink {
        std::mutex mutex;
        std::FILE* file = nullptr;
    };
    std::shared_ptr<Sink> sink_;  // shared with the listener, which may run on any thread
    int listener_ = 0;
};
