#include "shell/jobs/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/core/Log.h"
#include "shell/jobs/ExceptionText.h"

namespace {
// How long a worker that ran dry keeps looking before it sleeps, and how
// often it looks meanwhile.
constexpr auto kSpinTime = std::chrono::microseconds(200);
constexpr auto kPollInterval = std::chrono::microseconds(20);

void CpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}
}  // namespace

std::size_t ThreadPool::DefaultWorkerCount() {
    unsigned cores = std::thread::hardware_concurrency();
    return std::max<std::size_t>(2, cores > 1 ? cores - 1 : 0);
}

ThreadPool::ThreadPool(std::size_t workers) {
    workers = EffectiveWorkerCount(workers);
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
        // Publish the task before looking for sleepers; a worker announces
        // itself as a sleeper before it looks at the queues (all sequentially
        // consistent), so one of the two sees the other: no wake-up is lost.
        queue.size.store(queue.tasks.size(), std::memory_order_seq_cst);
    }
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard lock(sleepMutex_);
        wake_.notify_one();
    }
}

bool ThreadPool::TryTake(std::size_t self, RingQueue<Task>& batch) {
    const std::size_t n = queues_.size();
    for (std::size_t k = 0; k < n; ++k) {
        auto& queue = *queues_[(self + k) % n];
        if (queue.size.load(std::memory_order_relaxed) == 0) continue;
        // Our own queue is worth waiting for; another's only when free.
        std::unique_lock lock(queue.lock, std::defer_lock);
        if (k == 0) {
            lock.lock();
        } else if (!lock.try_lock()) {
            continue;
        }
        if (queue.tasks.empty()) continue;
        // Half of what is there (at least one): a burst of short tasks costs
        // one visit to the queue per several tasks, while the other half stays
        // where an idle worker can still steal it.
        for (std::size_t take = std::max<std::size_t>(1, queue.tasks.size() / 2); take > 0; --take)
            batch.push_back(queue.tasks.pop_front());
        queue.size.store(queue.tasks.size(), std::memory_order_relaxed);
        return true;
    }
    return false;
}

bool ThreadPool::AnyQueued(std::memory_order order) const {
    for (const auto& queue : queues_)
        if (queue->size.load(order) > 0) return true;
    return false;
}

bool ThreadPool::SpinForWork() const {
    // Each look at the queues pulls their cache lines away from the thread
    // that is filling them, so an idle worker looks only every kPollInterval:
    // during a burst it then finds a batch waiting rather than a single task,
    // and the submitter is not slowed by workers watching it. Outcomes are
    // read once per frame, so a pick-up that late costs nobody anything.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (AnyQueued(std::memory_order_relaxed) || stopping_.load(std::memory_order_relaxed)) return true;
        auto now = std::chrono::steady_clock::now();
        if (now - start >= kSpinTime) return false;
        const auto next = now + kPollInterval;
        while (now < next) {
            for (int i = 0; i < 8; ++i) CpuRelax();
            now = std::chrono::steady_clock::now();
        }
    }
}

void ThreadPool::Sleep() {
    std::unique_lock lock(sleepMutex_);
    sleepers_.fetch_add(1);
    wake_.wait(lock, [&] { return stopping_.load() || AnyQueued(std::memory_order_seq_cst); });
    sleepers_.fetch_sub(1);
}

void ThreadPool::WorkerLoop(std::size_t self) {
    RingQueue<Task> batch;  // taken from a queue, not yet run
    while (!stopping_.load(std::memory_order_relaxed)) {
        if (batch.empty() && !TryTake(self, batch)) {
            if (!SpinForWork()) Sleep();
            continue;
        }
        Task task = batch.pop_front();
        try {
            task(self);
        } catch (...) {  // a task must not take its worker down with it
            engine::Log::Error("ThreadPool task failed: " + ExceptionText(std::current_exception()));
        }
    }
}
