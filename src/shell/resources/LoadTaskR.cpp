/*
 * Handles on one task share its progress, error and resource, since each holds just a shared
 * pointer and an id; Unload on one leaves the others attached.
 */
#include "shell/resources/LoadTaskR.h"

LoadTaskR LoadTaskR::m_Current{nullptr};

LoadTaskR::LoadTaskR(std::shared_ptr<LoadTask> t, bool /*retain*/) : task(std::move(t)), taskID(NextTaskID++) {}

std::string LoadTaskR::path() const { return task ? task->path : std::string(); }
LoadSource LoadTaskR::source() const { return task ? task->source : LoadSource::Auto; }
float LoadTaskR::progress() const { return task ? task->progress() : 0.0f; }
std::string LoadTaskR::error() const { return task ? task->error() : std::string(); }
// Without a task this is false and so is IsRunning, so a finished wait alone does not prove a
// finished load.
bool LoadTaskR::isDone() const { return task ? task->isDone() : false; }
LoadTask::Resource LoadTaskR::resource() const { return task ? task->resource : nullptr; }

// A handle without a task has nothing to wait for, so a waiter never hangs on it.
bool LoadTaskR::IsRunning() const { return task && !task->isDone(); }

void LoadTaskR::SetCurrent(std::shared_ptr<LoadTask> t) { m_Current.task = std::move(t); }

// Reading this twice gives two handles with different ids on the same task.
std::shared_ptr<LoadTaskR> LoadTaskR::current() { return std::make_shared<LoadTaskR>(m_Current.task); }
