#include "engine/assets/LoaderJob.h"

namespace engine {

bool LoaderJob::TryRun() {
    int expected = kQueued;
    if (!state_.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) return false;
    Execute();
    {
        // Under the lock, so a waiter cannot miss the wake-up between its check and its wait.
        std::lock_guard lock(mutex_);
        state_.store(kFinished, std::memory_order_release);
    }
    finished_.notify_all();
    return true;
}

void LoaderJob::RunOrWait() {
    if (TryRun()) return;
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return Finished(); });
}

}  // namespace engine
