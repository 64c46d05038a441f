#pragma once
// The shared worker pool behind ThreadManager: a fixed set of threads, no
// thread made per task.
//
// Each worker has its own queue; Post deals tasks out round-robin and an idle
// worker steals from the others, so the submitting thread meets one worker at
// a queue instead of all of them. Idle workers watch the queues' sizes, not
// their locks, so looking for work costs the submitter nothing. A worker that
// runs dry spins briefly before it sleeps, so a burst of short tasks costs a
// queue operation each rather than a wake-up each. Tasks start roughly, not
// strictly, in submission order.
//
// Destruction lets running tasks finish, drops the ones still queued and joins.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/jobs/RingQueue.h"
#include "shell/jobs/SpinLock.h"
#include "shell/jobs/UniqueFunction.h"

class ThreadPool {
public:
    // Called with the index of the worker running it (0 .. WorkerCount() - 1),
    // so a task can use that worker's own state without a lookup.
    using Task = UniqueFunction<void(std::size_t worker)>;

    explicit ThreadPool(std::size_t workers = DefaultWorkerCount());
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void Post(Task task);

    std::size_t WorkerCount() const { return queues_.size(); }

    // One worker per core beside the main thread, never fewer than two.
    static std::size_t DefaultWorkerCount();
    // The number of workers a pool asked for `requested` has.
    static std::size_t EffectiveWorkerCount(std::size_t requested) { return requested > 0 ? requested : 1; }

private:
    struct alignas(64) WorkerQueue {
        SpinLock lock;
        RingQueue<Task> tasks;
        // tasks.size(), written under the lock and read without it, so idle
        // workers look for work without taking anybody's lock.
        std::atomic<std::size_t> size{0};
    };

    void WorkerLoop(std::size_t self);
    bool TryTake(std::size_t self, RingQueue<Task>& batch);
    bool SpinForWork() const;
    // Sequentially consistent for the sleeper's last look, which Post's
    // publication pairs with; relaxed while spinning.
    bool AnyQueued(std::memory_order order) const;
    void Sleep();

    std::vector<std::unique_ptr<WorkerQueue>> queues_;
    alignas(64) std::atomic<std::size_t> nextQueue_{0};
    alignas(64) std::atomic<std::size_t> sleepers_{0};
    std::atomic<bool> stopping_{false};
    std::mutex sleepMutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
};
