#pragma once
// One piece of loading work for the loader thread (read a bundle file, decode
// an asset). The work runs exactly once: on the loader thread, or on the
// thread that asks for the result first (blocking completion), whichever
// claims it first. Main-thread code never waits on work that is queued behind
// other jobs: RunOrWait runs an unclaimed job on the spot.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "engine/core/Pollable.h"

namespace engine {

class LoaderJob : public Pollable {
public:
    LoaderJob() = default;
    LoaderJob(const LoaderJob&) = delete;
    LoaderJob& operator=(const LoaderJob&) = delete;

    // Runs the work here when nobody has claimed it yet, else waits until the
    // claiming thread has finished it. Any thread.
    void RunOrWait();
    // Runs the work here when nobody has claimed it yet; false at once when
    // another thread has (the loader thread uses this).
    bool TryRun();
    // True once the work has finished (successfully or not). Any thread.
    bool Finished() const { return state_.load(std::memory_order_acquire) == kFinished; }
    bool IsRunning() const override { return !Finished(); }

protected:
    // The work itself; must not throw (store failures in the job instead).
    virtual void Execute() = 0;

private:
    static constexpr int kQueued = 0, kRunning = 1, kFinished = 2;
    std::atomic<int> state_{kQueued};
    std::mutex mutex_;
    std::condition_variable finished_;
};

}  // namespace engine
