/*
 * Takes log entries down one path: the level helpers call Write, which drops the entry when
 * logging is off, settles its stack trace, prints it and then tells the listeners. The settings
 * live in one process-wide state as atomics, so they can change while other threads log. The
 * listener list and its token counter are guarded by the mutex, which also keeps console lines
 * from mixing. Listeners run after that mutex is released, so one may log or change the list
 * without deadlock.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Listener>> listeners;
    int nextToken = 1;
    std::atomic<bool> enabled{true};
    std::atomic<bool> console{true};
    std::atomic<LogType> consoleLevel{LogType::Info};
    std::atomic<Log::StackTraceProvider> provider{nullptr};
    std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
};

// Built on first use, so a log call made by another file's static initializer already finds a
// working state.
LogState& state() {
    static LogState s;  // the process-wide engine log
    return s;
}

// Made while the program starts, so the main thread is the one that ran it
// even when a worker happens to log first.
[[maybe_unused]] const bool kStateMade = (state(), true);

// The leading newline makes the mark match only at the start of a later line, not in the middle of
// a sentence.
constexpr std::string_view kTracebackMark = "\nstack traceback:";

bool WantsStackTrace(LogType type) { return type == LogType::Error || type == LogType::Exception; }

}  // namespace

std::string_view Log::Prefix(LogType type) {
    switch (type) {
        case LogType::Info: return "[info] ";
        case LogType::Warning: return "[warning] ";
        case LogType::Error: return "[error] ";
        case LogType::Exception: return "[exception] ";
    }
    return "[info] ";
}

void Log::Info(std::string_view message) { Write(LogType::Info, message); }
void Log::Warning(std::string_view message) { Write(LogType::Warning, message); }
void Log::Error(std::string_view message) { Write(LogType::Error, message); }
void Log::Exception(std::string_view message, std::string_view stackTrace) {
    Write(LogType::Exception, message, stackTrace);
}

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    auto& s = state();
    if (!s.enabled.load(std::memory_order_relaxed)) return;
    const bool worker = std::this_thread::get_id() != s.mainThread.load(std::memory_order_relaxed);
    LogMessage entry{std::string(message), std::string(stackTrace), type, worker};
    if (entry.stackTrace.empty() && WantsStackTrace(type)) {
        // The trace is copied out before the message is cut. For "boom\nstack traceback:\n..." the
        // mark is found at 4, the trace starts at 5 without the newline, and the message becomes
        // "boom".
        if (std::size_t at = entry.message.find(kTracebackMark); at != std::string::npos) {
            entry.stackTrace = entry.message.substr(at + 1);
            entry.message.resize(at);
        } else if (Log::StackTraceProvider provider = s.provider.load()) {
            // Runs before the mutex is taken, so a slow capture does not hold up other threads
            // that log.
            entry.stackTrace = provider();
        }
    }
    // Copy the listeners so one may add or remove listeners while being told.
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        // This test and the choice of stream below rely on LogType being declared from least to
        // most severe.
        if (s.console.load(std::memory_order_relaxed) && type >= s.consoleLevel.load(std::memory_order_relaxed)) {
            std::string line(Prefix(type));
            line += message;  // as written, script traceback included
            line += '\n';
            std::FILE* out = type >= LogType::Warning ? stderr : stdout;
            std::fwrite(line.data(), 1, line.size(), out);
            std::fflush(out);
        }
        listeners.reserve(s.listeners.size());
        for (auto& [token, l] : s.listeners) listeners.push_back(l);
    }
    // An exception from a listener reaches whoever logged, and the listeners after it miss the
    // entry.
    for (auto& l : listeners) l(entry);
}

void Log::SetStackTraceProvider(StackTraceProvider provider) { state().provider.store(provider); }
void Log::SetMainThread() { state().mainThread.store(std::this_thread::get_id()); }
bool Log::IsMainThread() { return std::this_thread::get_id() == state().mainThread.load(); }

void Log::SetEnabled(bool enabled) { state().enabled.store(enabled); }
bool Log::IsEnabled() { return state().enabled.load(); }
void Log::SetConsoleEnabled(bool enabled) { state().console.store(enabled); }
void Log::SetConsoleLevel(LogType lowest) { state().consoleLevel.store(lowest); }
LogType Log::ConsoleLevel() { return state().consoleLevel.load(); }

std::optional<LogType> Log::ParseLevel(std::string_view name) {
    if (name == "info") return LogType::Info;
    if (name == "warning") return LogType::Warning;
    if (name == "error") return LogType::Error;
    if (name == "exception") return LogType::Exception;
    return std::nullopt;
}

int Log::AddListener(Listener listener) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Tokens count up and are not handed out again after a removal, so an old token does not
    // remove a newer listener.
    int token = s.nextToken++;
    s.listeners.emplace_back(token, std::move(listener));
    return token;
}

void Log::RemoveListener(int token) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [token](auto& p) { return p.first == token; });
}

}  // namespace engine
