#include "shell/jobs/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/core/Log.h"
#include "shell/jobs/ExceptionText.h"

namespace {
// How long a worker that ran dry keeps looking before it sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(50);
}  // namespace

std::size_t ThreadPool::DefaultWorkerCount() {
    unsigned cores = std::thread::hardware_concurrency();
    return std::max<std::size_t>(2, cores > 1 ? cores - 1 : 0);
}

ThreadPool::ThreadPool(std::size_t workers) {
    workers = std::max<std::size_t>(1, workers);
    for (std::size_t i = 0; i < workers; ++i) queues_.push_back(std::make_unique<WorkerQueue>());
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this, i] { WorkerLoop(i); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(sleepMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void ThreadPool::Post(Task task) {
    auto& queue = *queues_[nextQueue_.fetch_add(1, std::memory_order_relaxed) % queues_.size()];
    {
        std::lock_guard lock(queue.lock);
        queue.tasks.push_back(std::move(task));
    }
    // Publish the task before looking for sleepers; a worker announces itself
    // as a sleeper before it checks pending_ (both sequentially consistent),
    // so one of the two always sees the other and no wake-up is lost.
    pending_.fetch_add(1);
    if (sleepers_.load() > 0) {
        std::lock_guard lock(sleepMutex_);
        wake_.notify_one();
    }
}

bool ThreadPool::TryTake(std::size_t self, Task& task) {
    const std::size_t n = queues_.size();
    for (std::size_t k = 0; k < n; ++k) {
        auto& queue = *queues_[(self + k) % n];
        // Our own queue is worth waiting for; another's only when free.
        std::unique_lock lock(queue.lock, std::defer_lock);
        if (k == 0) {
            lock.lock();
        } else if (!lock.try_lock()) {
            continue;
        }
        if (queue.tasks.empty()) continue;
        task = std::move(queue.tasks.front());
        queue.tasks.pop_front();
        lock.unlock();
        pending_.fetch_sub(1);
        return true;
    }
    return false;
}

bool ThreadPool::SpinForWork() const {
    // The clock is read every few rounds only: reading it costs more than a round.
    const auto deadline = std::chrono::steady_clock::now() + kSpinTime;
    for (unsigned round = 1;; ++round) {
        if (pending_.load(std::memory_order_relaxed) > 0 || stopping_.load(std::memory_order_relaxed)) return true;
        std::this_thread::yield();
        if (round % 16 == 0 && std::chrono::steady_clock::now() >= deadline) return false;
    }
}

void ThreadPool::Sleep() {
    std::unique_lock lock(sleepMutex_);
    sleepers_.fetch_add(1);
    wake_.wait(lock, [&] { return stopping_.load() || pending_.load() > 0; });
    sleepers_.fetch_sub(1);
}

void ThreadPool::WorkerLoop(std::size_t self) {
    while (!stopping_.load(std::memory_order_relaxed)) {
        Task task;
        if (!TryTake(self, task)) {
            if (!SpinForWork()) Sleep();
            continue;
        }
        try {
            task();
        } catch (...) {  // a task must not take its worker down with it
            engine::Log::Error("ThreadPool task failed: " + ExceptionText(std::current_exception()));
        }
    }
}
