// A frame of a world holding 20,000 idle UI elements (images with their
// rectangles, in chains nested up to 12 deep under a canvas) against a frame
// of an empty world, stepped alternately in the same loop; the ratio is the
// cost of elements that have nothing to do.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace {

constexpr int kElements = 20'000;
constexpr int kDepth = 12;

void Populate(engine::World& world) {
    engine::SceneObject* canvas = world.CreateSceneObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::RectTransform>();
    int made = 0;
    while (made < kElements) {
        engine::Transform* parent = canvas->GetTransform();
        for (int d = 0; d < kDepth && made < kElements; ++d, ++made) {
            engine::SceneObject* o = world.CreateSceneObject("Element", parent);
            o->AddComponent<engine::RectTransform>()->SetSizeDelta({10, 10});
            o->AddComponent<engine::Image>();
            parent = o->GetTransform();
        }
    }
}

void BM_IdleUiFrame(benchmark::State& state) {
    engine::World empty;
    engine::World ui;
    Populate(ui);
    empty.Step();
    ui.Step();  // the first frame starts everything
    using Clock = std::chrono::steady_clock;
    double emptySeconds = 0, uiSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        empty.Step();
        auto t1 = Clock::now();
        ui.Step();
        auto t2 = Clock::now();
        double e = std::chrono::duration<double>(t1 - t0).count();
        double u = std::chrono::duration<double>(t2 - t1).count();
        emptySeconds += e;
        uiSeconds += u;
        state.SetIterationTime(u);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["empty_ns"] = emptySeconds / n * 1e9;
    state.counters["ui_ns"] = uiSeconds / n * 1e9;
    state.counters["ratio"] = uiSeconds / emptySeconds;
    state.counters["objects"] = static_cast<double>(ui.ObjectCount());
}
BENCHMARK(BM_IdleUiFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
