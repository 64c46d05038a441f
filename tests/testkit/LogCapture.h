#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace testkit {

// Records every log entry while alive; console output is kept quiet.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<engine::LogMessage> Entries() const;
    // Entries of one type whose message contains `text`.
    int Count(engine::LogType type, const std::string& text = {}) const;
    bool Contains(const std::string& text) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<engine::LogMessage> entries_;
    int token_;
};

}  // namespace testkit
