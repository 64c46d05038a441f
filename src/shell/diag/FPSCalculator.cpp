/*
 * Sorts each rate into one of two heaps around a held median, rebalances when one side gets two
 * ahead, and publishes and resets after a full window.
 */
#include "shell/diag/FPSCalculator.h"

#include <cmath>
#include <limits>

int FPSCalculator::SampleOf(float deltaTime) {
    float rate = std::floor(1.0f / deltaTime);
    // int's maximum is not exactly representable as a float; compare against 2^31.
    if (rate >= 2147483648.0f) return std::numeric_limits<int>::max();
    return static_cast<int>(rate);
}

void FPSCalculator::Tick(float deltaTime) {
    // The negated test also catches NaN, which fails every comparison.
    if (!(deltaTime > 0) || std::isinf(deltaTime)) return;
    int a = SampleOf(deltaTime);
    if (a < _currentMediumFps) {
        _maxHeap.Push(a);
        if (_maxHeap.size() > _minHeap.size() + 1) {
            _minHeap.Push(_currentMediumFps);
            _currentMediumFps = _maxHeap.pop();
        }
    } else {
        _minHeap.Push(a);
        // Samples 60 then 50 both land here; the second moves the starting 0 to the max-heap and
        // makes 50 the median.
        if (_minHeap.size() > _maxHeap.size() + 1) {
            _maxHeap.Push(_currentMediumFps);
            _currentMediumFps = _minHeap.pop();
        }
    }
    if (++_fpsMeasureInterval == WindowFrames) {
        MediumFps_ = _currentMediumFps;
        _minHeap.Clear();
        _maxHeap.Clear();
        _currentMediumFps = 0;
        _fpsMeasureInterval = 0;
    }
}
