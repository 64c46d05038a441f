// Byte pool get/return against glibc malloc/free, same sizes, same order.
// Two patterns: a window of 64 live chunks replaced oldest first (messages in
// flight), and an immediate get+return (a scratch buffer).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "shell/jobs/BytesAllocator.h"

namespace {

constexpr std::size_t kWindow = 64;

// Message sizes 38..4096, mostly small, the way game traffic looks.
const std::vector<std::int32_t>& Sizes() {
    // Built once from a fixed seed, so the pool and malloc benchmarks walk the same sequence of
    // sizes.
    static const std::vector<std::int32_t> sizes = [] {
        std::mt19937 rng(7);
        std::vector<std::int32_t> out(4096);
        for (auto& s : out) {
            const unsigned kind = rng() % 10;
            // About 60% fall in 38..256, 30% in 256..1024 and 10% in 1024..4096. The top of the
            // last range is 1024 + 3072, as rng() % 3073 gives at most 3072.
            s = static_cast<std::int32_t>(kind < 6 ? 38 + rng() % 219 : kind < 9 ? 256 + rng() % 769 : 1024 + rng() % 3073);
        }
        return out;
    }();
    return sizes;
}

// Slot i % 64 holds the oldest live chunk: at i = 64 the chunk taken at i = 0 goes back and one of
// sizes[64] replaces it. The first 64 turns hand ReturnChunk default-constructed chunks, so it has
// to accept those.
void BM_PoolWindow(benchmark::State& state) {
    BytesAllocator pool;
    const auto& sizes = Sizes();
    std::vector<ByteChunk> ring(kWindow);
    std::size_t i = 0;
    for (auto _ : state) {
        ByteChunk& slot = ring[i % kWindow];
        pool.ReturnChunk(slot);
        slot = pool.GetChunk(sizes[i % sizes.size()]);
        *slot.Data() = std::byte{1};
        benchmark::DoNotOptimize(slot.bytes);
        ++i;
    }
    // Hands back the chunks still held in the ring before the pool goes out of scope.
    for (auto& c : ring) pool.ReturnChunk(c);
}

void BM_MallocWindow(benchmark::State& state) {
    const auto& sizes = Sizes();
    std::vector<void*> ring(kWindow, nullptr);
    std::size_t i = 0;
    for (auto _ : state) {
        void*& slot = ring[i % kWindow];
        // The ring starts as null pointers, and free(nullptr) does nothing, so the first 64 turns
        // need no special case.
        std::free(slot);
        slot = std::malloc(static_cast<std::size_t>(sizes[i % sizes.size()]));
        *static_cast<char*>(slot) = 1;
        benchmark::DoNotOptimize(slot);
        ++i;
    }
    for (void* p : ring) std::free(p);
}

void BM_PoolPair(benchmark::State& state) {
    BytesAllocator pool;
    const auto& sizes = Sizes();
    std::size_t i = 0;
    for (auto _ : state) {
        ByteChunk c = pool.GetChunk(sizes[i++ % sizes.size()]);
        *c.Data() = std::byte{1};
        // Makes the chunk's bytes count as used, so the optimizer cannot discard the work being
        // timed.
        benchmark::DoNotOptimize(c.bytes);
        pool.ReturnChunk(c);
    }
}

void BM_MallocPair(benchmark::State& state) {
    const auto& sizes = Sizes();
    std::size_t i = 0;
    for (auto _ : state) {
        void* p = std::malloc(static_cast<std::size_t>(sizes[i++ % sizes.size()]));
        *static_cast<char*>(p) = 1;
        // Without this the compiler may remove the malloc/free pair altogether.
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

BENCHMARK(BM_PoolWindow);
BENCHMARK(BM_MallocWindow);
BENCHMARK(BM_PoolPair);
BENCHMARK(BM_MallocPair);

// Keeps each benchmark's time per iteration (the median when repeated) so
// main can print ours / baseline.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by run name, which is the same for a benchmark's single runs and its median.
    std::map<std::string, double> nsPerIter;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            // Single runs overwrite one another until a median arrives, and from then on only a
            // median may write. With runs of 10, 11 and 14 ns the entry stands at 14, then becomes
            // 11 when the median is reported.
            if (median || (r.run_type == Run::RT_Iteration && !medians_.count(r.run_name.str()))) {
                nsPerIter[r.run_name.str()] = r.GetAdjustedRealTime();
            }
            if (median) medians_.insert(r.run_name.str());
        }
        // Passes the runs on so that the usual console table is still printed.
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::set<std::string> medians_;
};

}  // namespace

// Written out instead of using BENCHMARK_MAIN because the reporter must be supplied here and read
// again after the run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* base) {
        // A benchmark filter can leave out either half of a pair, in which case no ratio is
        // printed. Testing with count also keeps operator[] from inserting a zero entry. For
        // example, 30 ns against 20 ns prints 1.50.
        if (reporter.nsPerIter.count(ours) && reporter.nsPerIter.count(base)) {
            std::printf("ratio %-16s / %-16s = %.2f (target <= 2.0)\n", ours, base,
                        reporter.nsPerIter[ours] / reporter.nsPerIter[base]);
        }
    };
    ratio("BM_PoolWindow", "BM_MallocWindow");
    ratio("BM_PoolPair", "BM_MallocPair");
    benchmark::Shutdown();
}
