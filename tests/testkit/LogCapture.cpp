/*
 * Collects log messages through a listener registered for the object's lifetime; one mutex guards
 * the list, since messages may arrive from other threads.
 */
#include "testkit/LogCapture.h"

namespace testkit {

LogCapture::LogCapture() {
    engine::Log::SetConsoleEnabled(false);
    token_ = engine::Log::AddListener([this](const engine::LogMessage& m) {
        std::lock_guard lock(mutex_);
        entries_.push_back(m);
    });
}

LogCapture::~LogCapture() {
    // The listener captured `this`, so it must be gone before the list and the mutex are
    // destroyed.
    engine::Log::RemoveListener(token_);
    engine::Log::SetConsoleEnabled(true);
}

std::vector<engine::LogMessage> LogCapture::Entries() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, unaffected by later messages.
    return entries_;
}

int LogCapture::Count(engine::LogType type, const std::string& text) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& e : entries_)
        if (e.type == type && e.message.find(text) != std::string::npos) ++n;
    return n;
}

bool LogCapture::Contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_)
        if (e.message.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace testkit
