#pragma once
// Our stand-in for the analytics service of a phone: events are recorded (in
// order, with their time) and written to the engine log as
// "[analytics] <name>". A sink set by a test or a tool can forward them and
// may fail like the real service; callers guard their calls.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class Analytics {
public:
    using Sink = std::function<void(std::string_view eventName)>;
    struct Event {
        std::string name;
        std::chrono::system_clock::time_point when;
    };

    static Analytics& Instance();

    // Records and forwards one event; throws what the sink throws.
    void LogEvent(std::string_view eventName);
    // Calls LogEvent, catching any failure and writing it to the engine log.
    static void LogEventGuarded(std::string_view eventName);

    void SetSink(Sink sink);
    std::vector<Event> Events() const;
    void Clear();

private:
    Analytics() = default;
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    Sink sink_;
};
