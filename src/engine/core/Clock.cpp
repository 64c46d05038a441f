/*
 * Paces frames by sleeping until a planned time, and returns the measured time since the previous
 * frame.
 */
#include "engine/core/Clock.h"

#include <thread>

namespace engine {

RealTimeClock::RealTimeClock(double targetFps) { SetTargetFps(targetFps); }

void RealTimeClock::SetTargetFps(double fps) {
    period_ = fps > 0 ? std::chrono::nanoseconds(static_cast<long long>(1e9 / fps)) : std::chrono::nanoseconds(0);
}

float RealTimeClock::BeginFrame() {
    auto now = clock::now();
    // The first frame has no predecessor to measure from, so it reports one nominal period, or 0
    // when uncapped.
    if (!started_) {
        started_ = true;
        last_ = now;
        next_ = now + period_;
        return period_.count() > 0 ? static_cast<float>(period_.count() * 1e-9) : 0.0f;
    }
    if (period_.count() > 0) {
        if (now < next_) {
            std::this_thread::sleep_until(next_);
            now = clock::now();
        }
        // Keep the cadence, but do not try to catch up after a long stall.
        next_ += period_;
        // With a 10 ms period, a frame due at 100 but begun at 150 would plan 110; it plans 160
        // instead.
        if (next_ < now) next_ = now + period_;
    }
    float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return dt;
}

}  // namespace engine
