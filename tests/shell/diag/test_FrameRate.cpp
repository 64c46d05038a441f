// Frame-rate median over 200-frame windows and the overlay that shows it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Gui.h"
#include "shell/diag/DiagComponents.h"
#include "shell/diag/FPSCalculator.h"
#include "shell/diag/ShowFPS.h"
#include "shell/jobs/BytesAllocator.h"
#include "testkit/EngineFixture.h"

namespace {

// Feeds `frames` frame times in order and returns MediumFps after each.
std::vector<int> Feed(FPSCalculator& calc, const std::vector<float>& frames) {
    std::vector<int> out;
    for (float dt : frames) {
        calc.Tick(dt);
        out.push_back(calc.MediumFps());
    }
    return out;
}

// The expected values depend on float rounding. The float nearest 1/60 lies slightly above it, so
// its reciprocal falls just short of 60 and the floor is 59. A 2.5 s frame gives 0.4 and so 0, and
// a rate too large for an int is held at 2147483647.
TEST(FPSCalculatorTest, SamplesAreFloorOfTheRateInSinglePrecision) {
    struct Case { float dt; int sample; };
    const Case cases[] = {{0.02f, 50}, {1.0f / 60.0f, 59}, {0.03f, 33}, {1.0f, 1}, {2.5f, 0}, {1e-12f, 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(FPSCalculator::SampleOf(c.dt), c.sample) << c.dt;
}

TEST(FPSCalculatorTest, MedianIsPublishedAtTheEndOfEachWindow) {
    FPSCalculator calc;
    auto seen = Feed(calc, std::vector<float>(200, 0.02f));
    // Index 198 is the 199th frame, one short of a full window.
    EXPECT_EQ(seen[198], 0) << "nothing before the window ends";
    EXPECT_EQ(seen[199], 50);
    EXPECT_EQ(calc.MeasureInterval(), 0);

    // The next window starts from scratch: all 30 fps frames give 30.
    seen = Feed(calc, std::vector<float>(200, 1.0f / 30.0f - 1e-6f));
    EXPECT_EQ(seen[198], 50) << "the previous window's median stays until this one ends";
    // The 1e-6 taken off each frame time keeps the rate just above 30. The float nearest 1/30 is
    // slightly too large, and its reciprocal would floor to 29.
    EXPECT_EQ(seen[199], 30);
}

TEST(FPSCalculatorTest, OutliersDoNotMoveTheMedian) {
    struct Case {
        const char* what;
        std::vector<float> frames;
        int median;
    };
    std::vector<float> oneLong(200, 1.0f / 60.0f);
    // This frame's sample is 2, a single low value among 199 samples of 59.
    oneLong[100] = 0.5f;
    std::vector<float> mostlySlow(200, 0.05f);  // 20 fps
    // Fills the even indexes 0 to 178, so both speeds are interleaved and the samples arrive
    // unsorted. Once sorted, the 110 samples of 20 cover both middle places, 100 and 101. A mean
    // would give (110 * 20 + 90 * 100) / 200 = 56 instead.
    for (int i = 0; i < 90; ++i) mostlySlow[static_cast<std::size_t>(i) * 2] = 0.01f;  // 90 frames at 100 fps
    std::vector<float> withZeros(200, 0.02f);
    std::vector<float> zeros(50, 0.0f);
    // The list grows to 250 frames, of which 200 count. Counting the zeros would close the window
    // 50 frames early and leave the interval at 50, not 0.
    withZeros.insert(withZeros.begin() + 10, zeros.begin(), zeros.end());
    const Case cases[] = {
        {"one long frame among steady 1/60 s ones", oneLong, 59},
        {"110 slow and 90 fast frames: the slow majority", mostlySlow, 20},
        {"zero frame times are skipped, not counted", withZeros, 50},
    };
    for (const Case& c : cases) {
        FPSCalculator calc;
        Feed(calc, c.frames);
        EXPECT_EQ(calc.MediumFps(), c.median) << c.what;
        EXPECT_EQ(calc.MeasureInterval(), 0) << c.what;
    }
}

class ShowFPSTest : public testkit::EngineFixture {};

TEST_F(ShowFPSTest, DrawsTheMedianAndThePoolSizeInGreen) {
    // Two windows' worth, so the last finished window is all 40 fps whatever
    // the shared calculator had counted before.
    for (int i = 0; i < 2 * FPSCalculator::WindowFrames; ++i) FPSCalculator::Instance().Tick(0.025f);
    // Holding a chunk ensures that the shared pool has made at least one array, so the memory line
    // has a real figure to show.
    auto chunk = BytesAllocator::Shared().GetOwned(3000);
    long long pool = BytesAllocator::AllocBytesNum();
    ASSERT_GT(pool, 0);

    // Placed the way a template places it.
    DiagComponents::Register(world.Components());
    // The overlay is created without field values, so a context that resolves no object is enough.
    struct NoObjects : engine::FieldContext {
        engine::SceneObject* ResolveObject(std::string_view) const override { return nullptr; }
    } ctx;
    world.Components().Instantiate(*world.CreateSceneObject("overlay"), "ShowFPS", {}, ctx);
    RunFrames(1);
    const auto& records = engine::Gui::Of(world).Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "平均帧率:40");
    EXPECT_EQ(records[0].rect, (engine::Rect{10, 120, 1000, 40}));
    EXPECT_EQ(records[1].text, "BytesAllocator分配内存: " + std::to_string(pool / 1024) + "k");
    EXPECT_EQ(records[1].rect, (engine::Rect{10, 200, 1000, 40}));
    for (const auto& r : records) {
        EXPECT_EQ(r.textColor, engine::Color::Green());
        EXPECT_EQ(r.fontSize, 40);
    }
    // The line shows whole kilobytes, rounded down: 2048 + 1023 = 3071 bytes still reads 2k.
    struct Case { long long bytes; const char* line; };
    const Case cases[] = {{0, "BytesAllocator分配内存: 0k"}, {1023, "BytesAllocator分配内存: 0k"},
                          {2048 + 1023, "BytesAllocator分配内存: 2k"}};
    for (const Case& c : cases) EXPECT_EQ(ShowFPS::MemoryLine(c.bytes), c.line);
}

}  // namespace
