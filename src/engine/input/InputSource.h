#pragma once
// Something that hands Input the events of a frame as it begins (a replay
// file, a window's event queue).
#include <cstdint>

namespace engine {

class Input;

class InputSource {
public:
    virtual ~InputSource() = default;
    // Queues into `input` what happens at `frame` (1 for the first) and
    // `time` (unscaled seconds since start).
    virtual void Feed(Input& input, std::int64_t frame, double time) = 0;
};

}  // namespace engine
