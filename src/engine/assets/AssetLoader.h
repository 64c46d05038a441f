#pragma once
// The loader thread: runs queued LoaderJobs in order, off the main thread, so
// that reading and checking a large bundle never stalls a frame. Jobs report
// through their own state; the loader touches no scene object and no script.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/assets/LoaderJob.h"

namespace engine {

class AssetLoader {
public:
    AssetLoader();
    // Finishes the job running now, drops the queued ones unrun (their
    // waiters run them on the spot through RunOrWait) and joins the thread.
    ~AssetLoader();
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    void Enqueue(std::shared_ptr<LoaderJob> job);
    // Jobs queued and not yet taken by the thread.
    std::size_t QueuedCount() const;

    // The process-wide loader used by the asynchronous calls that name none:
    // the engine's one loader thread, started on first use.
    static AssetLoader& Shared();

private:
    void Run(std::stop_token stop);

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::shared_ptr<LoaderJob>> queue_;
    std::jthread thread_;
};

}  // namespace engine
