/*
 * Records events in memory under a mutex, logs them and passes them to an optional sink. LogEvent
 * stores the event first, so it stays in the list even when the sink throws.
 */
#include "shell/update/Analytics.h"

#include <exception>

#include "engine/core/Log.h"

Analytics& Analytics::Instance() {
    static Analytics instance;  // the device's one analytics service
    return instance;
}

void Analytics::LogEvent(std::string_view eventName) {
    // The sink is copied under the lock but called after it is released: a sink that calls Events
    // or SetSink would otherwise lock the same non-recursive mutex twice.
    Sink sink;
    {
        std::lock_guard lock(mutex_);
        events_.push_back({std::string(eventName), std::chrono::system_clock::now()});
        sink = sink_;
    }
    engine::Log::Info("[analytics] " + std::string(eventName));
    if (sink) sink(eventName);
}

void Analytics::LogEventGuarded(std::string_view eventName) {
    try {
        Instance().LogEvent(eventName);
    } catch (const std::exception& e) {
        engine::Log::Error("analytics event " + std::string(eventName) + " failed: " + e.what());
    } catch (...) {
        engine::Log::Error("analytics event " + std::string(eventName) + " failed");
    }
}

void Analytics::SetSink(Sink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

std::vector<Analytics::Event> Analytics::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void Analytics::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}
