#pragma once
// Running median of the instantaneous frame rate over windows of 200 frames.
// The game manager feeds it the unscaled frame time every frame; MediumFps()
// is the median of the last finished window (0 until one has finished).
//
// Two heaps split the window's samples around the current median, which is
// held outside both: the max-heap has the lower half, the min-heap the upper.
// The window's starting value 0 takes part in the balancing like a sample.
#include <cstdint>

#include "shell/app/Singleton.h"
#include "shell/jobs/Heap.h"

class FPSCalculator : public Singleton<FPSCalculator> {
public:
    static constexpr int WindowFrames = 200;

    // Adds one frame. A frame time that is zero, negative or not a number
    // gives no rate at all and is skipped (not counted in the window); a rate
    // beyond the integer range counts as the largest integer.
    void Tick(float deltaTime);

    int MediumFps() const { return MediumFps_; }
    // Frames counted in the current window.
    int MeasureInterval() const { return _fpsMeasureInterval; }
    // The instantaneous rate Tick takes from a frame time: floor(1 / deltaTime)
    // in single precision (1/60 s gives 59).
    static int SampleOf(float deltaTime);

private:
    std::int32_t _fpsMeasureInterval = 0;
    Framework::Heap<int, Framework::MinHeapComparator> _minHeap;
    Framework::Heap<int, Framework::MaxHeapComparator> _maxHeap;
    std::int32_t _currentMediumFps = 0;
    std::int32_t MediumFps_ = 0;
};
