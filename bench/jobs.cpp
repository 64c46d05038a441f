// Submission and completion of 100,000 empty jobs through ThreadManager,
// against a plain std::thread pool with one mutex-guarded queue.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jobs.h"
#include "shell/jobs/ThreadManager.h"

namespace {

// Measures what it costs to hand 100,000 empty tasks to worker threads and see each one end, once
// through ThreadManager and once through PlainPool. Both benchmarks take the worker count as their
// argument, submit everything from the calling thread, then poll the tasks in submission order,
// yielding while one is unfinished. The workers start before the timed loop and serve all its
// passes.
constexpr int kJobs = 100'000;

// The baseline: what one writes without thinking about it.
class PlainPool {
public:
    explicit PlainPool(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                for (;;) {
                    std::function<void()> task;
                    {
                        std::unique_lock lock(mutex_);
                        // The predicate handles spurious wakeups, and also tasks posted before
                        // this worker began to wait, whose notification it missed.
                        cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                        // Leaves once the queue is empty too, so tasks posted before the
                        // destructor still run.
                        if (stop_ && queue_.empty()) return;
                        task = std::move(queue_.front());
                        queue_.pop_front();
                    }
                    // Runs after the lock is released, so other workers can take tasks meanwhile.
                    task();
                }
            });
    }
    ~PlainPool() {
        {
            // Setting the flag under the mutex stops a worker from testing it, missing the
            // notification and then sleeping forever.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        // Destroying a joinable std::thread would end the program.
        for (auto& t : threads_) t.join();
    }
    void Post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
        }
        cv_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

void BM_ThreadManager_EmptyJobs(benchmark::State& state) {
    ThreadManager threads(static_cast<std::size_t>(state.range(0)));
    std::vector<std::shared_ptr<ThreadJob>> jobs(kJobs);
    for (auto _ : state) {
        for (auto& job : jobs) job = threads.SetJob([] {});
        for (auto& job : jobs)
            while (job->MoveNext()) std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
    state.counters["workers"] = static_cast<double>(threads.WorkerCount());
}

void BM_PlainPool_EmptyJobs(benchmark::State& state) {
    PlainPool pool(static_cast<std::size_t>(state.range(0)));
    // Each task marks its own completion, as a job handle would.
    std::vector<std::atomic<bool>> done(kJobs);
    for (auto _ : state) {
        // Relaxed is enough, since the mutex in Post orders this store before the worker's. No
        // task from the last pass can still write here, as that pass waited for all of them.
        for (auto& d : done) d.store(false, std::memory_order_relaxed);
        for (auto& d : done) pool.Post([&d] { d.store(true, std::memory_order_release); });
        for (auto& d : done)
            while (!d.load(std::memory_order_acquire)) std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// These counts must match the list in main, which builds the names from it.
BENCHMARK(BM_ThreadManager_EmptyJobs)->Arg(2)->Arg(4)->Arg(8)->Arg(static_cast<int>(ThreadPool::DefaultWorkerCount()))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPool_EmptyJobs)->Arg(2)->Arg(4)->Arg(8)->Arg(static_cast<int>(ThreadPool::DefaultWorkerCount()))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t n : {std::size_t{2}, std::size_t{4}, std::size_t{8}, ThreadPool::DefaultWorkerCount()}) {
        // For 2 workers this gives "/2/real_time", the suffix the library adds for the argument
        // and for UseRealTime.
        const std::string arg = "/" + std::to_string(n) + "/real_time";
        pairs.emplace_back("BM_ThreadManager_EmptyJobs" + arg, "BM_PlainPool_EmptyJobs" + arg);
    }
    return benchratio::RunWithRatios(argc, argv, pairs);
}
