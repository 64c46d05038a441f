#pragma once
// The shared worker pool behind ThreadManager: a fixed set of threads, no
// thread made per task.
//
// Each worker has its own queue; Post deals tasks out round-robin and an idle
// worker steals from the others, so the submitting thread meets one worker at
// a queue instead of all of them. A worker that runs dry spins briefly before
// it sleeps, so a burst of short tasks costs a queue operation each rather
// than a wake-up each. Tasks start roughly, not strictly, in submission order.
//
// Destruction lets running tasks finish, drops the ones still queued and joins.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/jobs/SpinLock.h"
#include "shell/jobs/UniqueFunction.h"

class ThreadPool {
public:
    using Task = UniqueFunction<void()>;

    explicit ThreadPool(std::size_t workers = DefaultWorkerCount());
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void Post(Task task);

    std::size_t WorkerCount() const { return queues_.size(); }

    // One worker per core beside the main thread, never fewer than two.
    static std::size_t DefaultWorkerCount();

private:
    struct alignas(64) WorkerQueue {
        SpinLock lock;
        std::deque<Task> tasks;
    };

    void WorkerLoop(std::size_t self);
    bool TryTake(std::size_t self, Task& task);
    bool SpinForWork() const;
    void Sleep();

    std::vector<std::unique_ptr<WorkerQueue>> queues_;
    alignas(64) std::atomic<std::size_t> nextQueue_{0};
    alignas(64) std::atomic<std::size_t> pending_{0};  // tasks queued, not yet taken
    alignas(64) std::atomic<std::size_t> sleepers_{0};
    std::atomic<bool> stopping_{false};
    std::mutex sleepMutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
};
