#pragma once
// A handle on a bundle or asset task. Several handles may share one task;
// a handle owns no bundle reference, so dropping it releases nothing.
// Routines and script coroutines wait on it: it is running until the task
// is done.
#include <memory>
#include <string>

#include "engine/core/Pollable.h"
#include "shell/resources/LoadTask.h"

class LoadTaskR : public engine::Pollable {
public:
    // Every handle takes the next id; the start-up handle m_Current takes 0,
    // so the first handle made by a load carries 1. `retain` has no effect.
    explicit LoadTaskR(std::shared_ptr<LoadTask> task, bool retain = false);
    LoadTaskR(const LoadTaskR&) = delete;
    LoadTaskR& operator=(const LoadTaskR&) = delete;

    std::shared_ptr<LoadTask> task;  // null after Unload
    int taskID;

    // Forwarded to the task; neutral values once it is gone.
    std::string path() const;
    LoadSource source() const;
    float progress() const;
    std::string error() const;
    bool isDone() const;
    LoadTask::Resource resource() const;

    void Unload() { task.reset(); }

    // The wait protocol: still running while the task is not done. The
    // current value is always nothing and resetting does nothing.
    bool IsRunning() const override;
    bool MoveNext() const { return IsRunning(); }
    void Reset() {}

    static void SetCurrent(std::shared_ptr<LoadTask> task);
    // A new handle on the task stored by SetCurrent.
    static std::shared_ptr<LoadTaskR> current();

    static inline int NextTaskID = 0;
    static LoadTaskR m_Current;
};
