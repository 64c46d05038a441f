// Asset loading costs.
//  * 1,000 small assets from 100 cached bundles, loaded synchronously, against
//    reading the same payloads as 1,000 plain files (the baseline).
//  * 100 bundles of 1 MiB loaded asynchronously while frames tick, against
//    loading one bundle synchronously per frame; the longest frame is the
//    figure that matters (target: none over 5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleCreateRequest.h"
#include "engine/assets/AssetLoader.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/World.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBundles = 100;
constexpr int kAssetsPerBundle = 10;

// A folder of test files for the whole run, removed at exit.
class Scratch {
public:
    Scratch() : root_(fs::temp_directory_path() / ("cellars-bench-assets-" + std::to_string(::getpid()))) {
        fs::create_directories(root_ / "small");
        fs::create_directories(root_ / "plain");
        fs::create_directories(root_ / "big");
        for (int b = 0; b < kBundles; ++b) {
            engine::BundleWriter w;
            for (int a = 0; a < kAssetsPerBundle; ++a) {
                std::string name = "res/asset" + std::to_string(a) + ".txt";
                std::string payload(200, static_cast<char>('a' + a));
                w.AddAsset(name, engine::AssetType::Text, payload);
                std::ofstream(root_ / "plain" / (std::to_string(b) + "_" + std::to_string(a) + ".txt")) << payload;
            }
            w.WriteTo(Small(b));
            engine::BundleWriter big;
            big.AddAsset("blob.bytes", engine::AssetType::Text, std::vector<std::uint8_t>(1 << 20, static_cast<std::uint8_t>(b)));
            big.WriteTo(Big(b));
        }
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path Small(int b) const { return root_ / "small" / (std::to_string(b) + ".unity3d"); }
    fs::path Big(int b) const { return root_ / "big" / (std::to_string(b) + ".unity3d"); }
    fs::path Plain(int b, int a) const { return root_ / "plain" / (std::to_string(b) + "_" + std::to_string(a) + ".txt"); }

private:
    fs::path root_;
};

const Scratch& Files() {
    static Scratch scratch;
    return scratch;
}

void BM_SmallAssetsFromCachedBundles(benchmark::State& state) {
    const auto& files = Files();
    std::vector<std::shared_ptr<engine::AssetBundle>> bundles;
    std::vector<std::string> names;
    for (int a = 0; a < kAssetsPerBundle; ++a) names.push_back("res/asset" + std::to_string(a) + ".txt");
    for (auto _ : state) {
        state.PauseTiming();
        // Fresh bundle objects, so every asset is really decoded (a bundle
        // hands out the object it already made on a second load).
        for (auto& b : bundles) b->Unload(true);
        bundles.clear();
        for (int b = 0; b < kBundles; ++b) bundles.push_back(engine::AssetBundle::LoadFromFile(files.Small(b).string()));
        state.ResumeTiming();
        for (auto& b : bundles)
            for (auto& n : names) benchmark::DoNotOptimize(b->LoadAsset(n, engine::AssetType::Text));
    }
    for (auto& b : bundles) b->Unload(true);
    // Seconds per asset.
    state.counters["per_asset"] = benchmark::Counter(kBundles * kAssetsPerBundle,
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SmallAssetsFromCachedBundles)->Unit(benchmark::kMillisecond);

void BM_SmallAssetsAsPlainFiles(benchmark::State& state) {
    const auto& files = Files();
    for (auto _ : state) {
        for (int b = 0; b < kBundles; ++b)
            for (int a = 0; a < kAssetsPerBundle; ++a) {
                std::ifstream in(files.Plain(b, a), std::ios::binary);
                std::string s{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                benchmark::DoNotOptimize(s);
            }
    }
    // Seconds per asset.
    state.counters["per_asset"] = benchmark::Counter(kBundles * kAssetsPerBundle,
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SmallAssetsAsPlainFiles)->Unit(benchmark::kMillisecond);

// Steps frames at about 60 per second until every bundle is in; reports the
// longest frame. `async` picks the loader thread, else one synchronous load per frame.
void RunFrames(benchmark::State& state, bool async) {
    const auto& files = Files();
    engine::AssetLoader loader;
    double longest = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        engine::World world;
        std::vector<std::shared_ptr<engine::AssetBundleCreateRequest>> requests;
        std::vector<std::shared_ptr<engine::AssetBundle>> loaded;
        if (async)
            for (int b = 0; b < kBundles; ++b)
                requests.push_back(engine::AssetBundle::LoadFromFileAsync(files.Big(b).string(), loader));
        int next = 0;
        while (static_cast<int>(loaded.size()) < kBundles) {
            auto start = Clock::now();
            world.Step();
            if (async) {
                // What the shell's bundle step does: poll, take finished ones.
                for (auto& r : requests)
                    if (r && r->IsDone()) {
                        loaded.push_back(r->GetAssetBundle());
                        r.reset();
                    }
            } else {
                loaded.push_back(engine::AssetBundle::LoadFromFile(files.Big(next++).string()));
            }
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            longest = std::max(longest, ms);
            ++frames;
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
        }
        for (auto& b : loaded)
            if (b) b->Unload(true);
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}

void BM_BigBundlesAsyncWhileTicking(benchmark::State& state) { RunFrames(state, true); }
void BM_BigBundlesSyncOnePerFrame(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_BigBundlesAsyncWhileTicking)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BigBundlesSyncOnePerFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
