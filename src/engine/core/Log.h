#pragma once
// The engine log: three levels plus exception, a notification for every entry,
// a global on/off switch, and console output as one line per entry: warnings
// and worse on standard error, the rest on standard output, each line flushed
// as it is written so the two streams keep their order when merged.
// Callable from any thread; listeners run on the calling thread.
//
// Errors and exceptions carry a stack trace: the one the caller gives; else a
// script traceback found in the text (a script error's text ends with
// "stack traceback:" lines; the message keeps what comes before); else, when
// a provider is installed, the host's own stack at the call.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class LogType { Info, Warning, Error, Exception };

struct LogMessage {
    std::string message;
    std::string stackTrace;
    LogType type = LogType::Info;
    bool workerThread = false;  // logged off the main thread
};

class Log {
public:
    using Listener = std::function<void(const LogMessage&)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Exception(std::string_view message, std::string_view stackTrace = {});
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    // When off, nothing is printed and no listener is told.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    // Console output can be silenced on its own (tests that read the log through a listener).
    static void SetConsoleEnabled(bool enabled);
    // Entries below this level are not printed (listeners still hear them). Info by default.
    static void SetConsoleLevel(LogType lowest);
    static LogType ConsoleLevel();
    // "info", "warning", "error", "exception"; nothing for any other text.
    static std::optional<LogType> ParseLevel(std::string_view name);

    // Returns a token for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int token);

    static std::string_view Prefix(LogType type);  // "[info] " ...

    // Captures the calling thread's stack for errors logged without one. Must
    // be callable from any thread; nullptr removes it.
    using StackTraceProvider = std::string (*)();
    static void SetStackTraceProvider(StackTraceProvider provider);

    // The thread whose entries are not marked as worker entries: the thread
    // that started the program unless set otherwise.
    static void SetMainThread();
    static bool IsMainThread();
};

}  // namespace engine
