// Event throughput: events raised on 4 worker threads and delivered on the
// main thread by EventManager's per-frame step, against a plain mutex-and-deque
// queue drained the same way, in the same run. Reported as items per second
// (delivered events). The count of deliveries sits on a cache line of its own
// in both, so that what is measured is the queue, not the producers reading
// the variables beside it while the main thread writes it.
#include <benchmark/benchmark.h>

#include <any>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "shell/app/EventManager.h"

namespace {

constexpr int kWorkers = 4;
constexpr int kPerWorker = 50'000;
const std::string kEvent = "UNZIP_PROGRESS";

template <class Raise, class Drain>
void Run(benchmark::State& state, Raise raise, Drain drain, const std::atomic<long>& delivered) {
    long total = 0;
    for (auto _ : state) {
        const long before = delivered.load();
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w)
            workers.emplace_back([&] {
                for (int i = 0; i < kPerWorker; ++i) raise(static_cast<float>(i));
            });
        // The main thread drains once per loop pass, as the frame loop would.
        while (delivered.load() - before < static_cast<long>(kWorkers) * kPerWorker) drain();
        for (auto& t : workers) t.join();
        total += delivered.load() - before;
    }
    state.SetItemsProcessed(total);
}

void BM_EventManager(benchmark::State& state) {
    engine::World world;
    auto* obj = world.CreateSceneObject("GameManager");
    auto* events = obj->AddComponent<EventManager>();
    alignas(64) std::atomic<long> delivered{0};  // its own cache line: producers read the neighbours
    events->RegisterEvent(kEvent, EventCallback([&](const std::any&) { delivered.fetch_add(1, std::memory_order_relaxed); }));
    Run(
        state, [&](float v) { events->DispatchEvent(kEvent, std::any(v)); }, [&] { events->OnFrame(); }, delivered);
}

// The baseline: the same events through one mutex-guarded deque.
void BM_MutexDeque(benchmark::State& state) {
    struct Event {
        std::string id;
        std::any param;
    };
    std::mutex mutex;
    std::deque<Event> queue;
    alignas(64) std::atomic<long> delivered{0};  // its own cache line: producers read the neighbours
    std::function<void(const std::any&)> listener = [&](const std::any&) {
        delivered.fetch_add(1, std::memory_order_relaxed);
    };
    auto raise = [&](float v) {
        Event e{kEvent, std::any(v)};
        std::lock_guard lock(mutex);
        queue.push_back(std::move(e));
    };
    auto drain = [&] {
        for (;;) {
            std::optional<Event> e;
            {
                std::lock_guard lock(mutex);
                if (queue.empty()) return;
                e = std::move(queue.front());
                queue.pop_front();
            }
            if (e->id == kEvent) listener(e->param);
        }
    };
    Run(state, raise, drain, delivered);
}

BENCHMARK(BM_EventManager)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MutexDeque)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
