/*
 * Derives a task's state from the world's frame counter: created at frame 10 with 2 frames, it
 * runs until frame 12. Negative counts act as 0, so such a task has ended at once.
 */
#include "shell/platform/MessagingTask.h"

#include <algorithm>

#include "engine/core/World.h"

MessagingTask::MessagingTask(engine::World& world, int frames, State end, std::vector<Error> errors)
    : world_(world), doneAtFrame_(world.Time().frameCount + std::max(frames, 0)), end_(end), errors_(std::move(errors)) {}

MessagingTask::State MessagingTask::GetState() const {
    return world_.Time().frameCount >= doneAtFrame_ ? end_ : State::Running;
}
