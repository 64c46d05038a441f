#pragma once
// A task of the messaging layer (the notification permission request, a topic
// change): running for some frames, then completed, cancelled or faulted with
// its errors, as the device's SDK reports them later. Awaitable from routines.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Pollable.h"

namespace engine {
class World;
}

class MessagingTask : public engine::Pollable {
public:
    enum class State { Running, Completed, Canceled, Faulted };
    // One inner exception of a faulted task: its full text and, for the
    // messaging layer's own exceptions, the name of its error code.
    struct Error {
        std::string text;
        std::optional<std::string> messagingErrorCode;
    };

    // Ends `frames` frames after the world's current one in `end` (with `errors` when faulted).
    MessagingTask(engine::World& world, int frames, State end, std::vector<Error> errors = {});

    bool IsRunning() const override { return GetState() == State::Running; }
    State GetState() const;
    const std::vector<Error>& Errors() const { return errors_; }

private:
    engine::World& world_;
    std::int64_t doneAtFrame_;
    State end_;
    std::vector<Error> errors_;
};
