#pragma once
#include <cstdint>

namespace engine {

// What the frame loop knows about time; read through World::Time().
struct FrameTime {
    double time = 0;                 // scaled engine time since start
    double unscaledTime = 0;         // real seconds since start, as the clock reports them
    float deltaTime = 0;             // scaled frame time (the fixed step inside physics steps)
    float unscaledDeltaTime = 0;     // frame time before scaling
    float smoothDeltaTime = 0;       // exponentially smoothed deltaTime
    float timeScale = 1;             // 0 pauses scaled time and physics
    float fixedDeltaTime = 0.02f;    // physics step
    float maximumDeltaTime = 1.0f / 3.0f;  // a longer frame is clamped (no physics spiral)
    std::int64_t frameCount = 0;     // index of the running frame: 1 for the first, 0 before any
    bool inPhysicsStep = false;
};

}  // namespace engine
