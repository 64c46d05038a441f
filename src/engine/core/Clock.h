#pragma once
// Where frame time comes from: a fixed step per frame (tests, headless runs:
// no sleeping), or real time at a target rate.
#include <chrono>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Called once at the start of each frame; returns the frame's unscaled time.
    virtual float BeginFrame() = 0;
};

class FixedStepClock : public Clock {
public:
    explicit FixedStepClock(float step) : step_(step) {}
    float BeginFrame() override { return step_; }
    void SetStep(float step) { step_ = step; }

private:
    float step_;
};

class RealTimeClock : public Clock {
public:
    // targetFps <= 0 runs as fast as the loop goes.
    explicit RealTimeClock(double targetFps);
    float BeginFrame() override;
    void SetTargetFps(double fps);

private:
    using clock = std::chrono::steady_clock;
    std::chrono::nanoseconds period_{0};
    clock::time_point last_{};
    clock::time_point next_{};
    bool started_ = false;
};

}  // namespace engine
