#pragma once
// One crash report on its way to the crash-report endpoint: an HTTP POST of a
// small JSON object, made by a frame-stepped routine.
#include <string>

#include "engine/core/Routine.h"

namespace engine {
class World;
}

class CrashLogPoster {
public:
    bool isDone = false;     // the post has finished, successfully or not
    std::string _server;     // target URL
    std::string _errorInfo;  // the report text

    void Init(std::string server, std::string errorInfo);

    // Posts the report and logs "crash log post ok:" with the answer or
    // "crash log post error:" with the reason; either way ends done, and a
    // failed post is not tried again. The reporter's fields are read when
    // the post starts.
    engine::Routine<> PostErrorLog(engine::World& world);

    // The request body: "game", "version", "error", "server", "userid" in
    // that order. Tokens, advertising ids and secret settings found in the
    // report text are masked.
    std::string Body() const;
};
