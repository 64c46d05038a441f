#pragma once
// The asynchronous dependency check: running until its frame comes, then
// completed with a status. Awaitable from routines.
#include <cstdint>

#include "engine/core/Pollable.h"
#include "shell/platform/DependencyStatus.h"

namespace engine {
class World;
}

class DependencyCheckTask : public engine::Pollable {
public:
    // Completes `frames` frames after the world's current one with `result`.
    DependencyCheckTask(engine::World& world, int frames, DependencyStatus result);

    bool IsRunning() const override { return !IsCompleted(); }
    bool IsCompleted() const;
    // The status; meaningful once completed.
    DependencyStatus Result() const { return result_; }

private:
    engine::World& world_;
    std::int64_t doneAtFrame_;
    DependencyStatus result_;
};
