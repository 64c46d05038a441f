/*
 * Copies engine log entries to a file through a listener that lives as long as the LogFile. The
 * listener can be called from several threads, so the file handle sits in a Sink behind a mutex,
 * and a null handle means the log is closed.
 */
#include "LogFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "engine/core/Log.h"

namespace {

// "2026-12-24 13:44:41.123", local time.
std::string Timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // The date and time take 19 characters and the milliseconds 4 more, which fits the 32 with the
    // ending zero.
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(ms));
    return text;
}

}  // namespace

LogFile::LogFile(const std::filesystem::path& path) : sink_(std::make_shared<Sink>()) {
    sink_->file = std::fopen(path.c_str(), "a");
    if (!sink_->file)
        throw std::runtime_error("cannot open the log file " + path.string() + ": " + std::strerror(errno));
    // The listener holds its own reference to the sink, so a call still running while the LogFile
    // is destroyed finds a live mutex.
    listener_ = engine::Log::AddListener([sink = sink_](const engine::LogMessage& m) {
        std::string line = Timestamp();
        line += ' ';
        line += engine::Log::Prefix(m.type);
        if (m.workerThread) line += "(worker) ";
        line += m.message;
        line += '\n';
        if (!m.stackTrace.empty()) {
            line += m.stackTrace;
            if (line.back() != '\n') line += '\n';
        }
        // The entry is put together before locking and written in one call, so entries from two
        // threads do not mix.
        std::lock_guard lock(sink->mutex);
        if (!sink->file) return;
        std::fwrite(line.data(), 1, line.size(), sink->file);
        std::fflush(sink->file);  // a killed run keeps what it logged
    });
}

LogFile::~LogFile() {
    engine::Log::RemoveListener(listener_);
    std::lock_guard lock(sink_->mutex);
    std::fclose(sink_->file);
    // Tells a listener call that was waiting for the lock to write nothing.
    sink_->file = nullptr;
}
