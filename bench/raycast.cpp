// One pointer ray cast over 4,800 raycast targets (images in a grid of rows
// under a canvas) against a linear scan over a flat array of their cached
// rectangles, in the same run; both answer the topmost hit.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace {

// 80 columns of 16 and 60 rows of 12 fill 1280 x 720 exactly, so neighbouring cells share edges
// without overlapping.
constexpr int kRows = 60, kColumns = 80;  // 4,800 targets, 16 x 12 pixels each on 1280 x 720

struct Stage {
    engine::World world;
    std::vector<engine::Rect> rects;
    Stage() {
        engine::SceneObject* canvas = world.CreateSceneObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::RectTransform>();
        for (int r = 0; r < kRows; ++r) {
            engine::SceneObject* row = world.CreateSceneObject("Row", canvas->GetTransform());
            row->AddComponent<engine::RectTransform>()->Stretch();
            for (int c = 0; c < kColumns; ++c) {
                engine::SceneObject* o = world.CreateSceneObject("Cell", row->GetTransform());
                auto* rt = o->AddComponent<engine::RectTransform>();
                rt->SetAnchors({0, 0}, {0, 0});
                rt->SetPivot({0, 0});
                rt->SetAnchoredPosition({c * 16.0f, r * 12.0f});
                rt->SetSizeDelta({16, 12});
                o->AddComponent<engine::Image>();
                // Cells are appended row by row, so the cell at row r and column c has index r *
                // 80 + c, and a higher index means a later sibling.
                rects.push_back(rt->CanvasRect());
            }
        }
        // One frame runs before any timing, which keeps first-frame work out of both measured
        // loops.
        world.Step();
    }
};

// Counted from the grid's corner, 637 / 16 falls in column 39 and 361 / 12 in row 30, strictly
// inside one cell (index 2439), so no shared edge can add a second hit.
const engine::Vector2 kPoint{637, 361};

void BM_RaycastFlatScanBaseline(benchmark::State& state) {
    Stage s;
    for (auto _ : state) {
        int top = -1;
        for (int i = 0; i < static_cast<int>(s.rects.size()); ++i) {
            const engine::Rect& r = s.rects[static_cast<std::size_t>(i)];
            // Both ends are inclusive and the scan never stops early, so the last match wins and
            // every iteration costs all 4,800 tests.
            if (kPoint.x >= r.x && kPoint.x <= r.XMax() && kPoint.y >= r.y && kPoint.y <= r.YMax()) top = i;
        }
        benchmark::DoNotOptimize(top);
    }
}
BENCHMARK(BM_RaycastFlatScanBaseline)->Unit(benchmark::kMicrosecond);

void BM_RaycastEventSystem(benchmark::State& state) {
    Stage s;
    auto& events = engine::EventSystem::Of(s.world);
    std::size_t hits = 0;
    for (auto _ : state) {
        auto all = events.RaycastAll(kPoint);
        // Overwritten rather than summed, so the counter shows the hits of the last cast.
        hits = all.size();
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_RaycastEventSystem)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
