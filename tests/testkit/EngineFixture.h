#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/World.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace testkit {

// A world on a fixed 1/60 s step (no sleeping), temporary package and data
// folders, and the log captured.
class EngineFixture : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60.0f;
    EngineFixture() : world(std::make_unique<engine::FixedStepClock>(kStep)) {}

    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) world.Step();
    }

    LogCapture log;
    TempDir packageDir{"cellars-package"};
    TempDir dataDir{"cellars-data"};
    engine::World world;
};

}  // namespace testkit
