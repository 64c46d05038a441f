/*
 * Compares the world's frame counter with a target frame fixed at construction, so nothing has to
 * signal the task.
 */
#include "shell/platform/DependencyCheckTask.h"

#include <algorithm>

#include "engine/core/World.h"

// Made at frame 100 with 3 frames, it completes at frame 103; a negative count completes at once.
DependencyCheckTask::DependencyCheckTask(engine::World& world, int frames, DependencyStatus result)
    : world_(world), doneAtFrame_(world.Time().frameCount + std::max(frames, 0)), result_(result) {}

bool DependencyCheckTask::IsCompleted() const { return world_.Time().frameCount >= doneAtFrame_; }
