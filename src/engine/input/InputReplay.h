#pragma once
// Timed input read from a file of JSON lines, so that a headless run can
// press buttons, drag and type (format in docs/formats.md):
//   {"frame": 3, "kind": "touch", "phase": "down", "x": 100, "y": 200, "finger": 0}
//   {"time": 1.5, "kind": "mouse", "phase": "up", "x": 100, "y": 200, "button": 0}
// Each event is handed to Input as the first frame at or after its frame
// number (or time, unscaled seconds) begins, in file order.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputEvent.h"
#include "engine/input/InputSource.h"

namespace engine {

class InputReplay : public InputSource {
public:
    struct Timed {
        std::int64_t frame = -1;  // -1: by time
        double time = 0;
        InputEvent event;
    };

    // Throws std::invalid_argument "<name>:<line>: reason" for a bad line.
    static InputReplay Parse(std::string_view text, const std::string& name);
    // Throws std::invalid_argument naming the file when it cannot be read.
    static InputReplay Load(const std::filesystem::path& file);

    const std::vector<Timed>& Events() const { return events_; }
    bool Finished() const { return fed_ == events_.size(); }

    void Feed(Input& input, std::int64_t frame, double time) override;

private:
    std::vector<Timed> events_;
    std::vector<bool> done_;
    std::size_t fed_ = 0;
};

}  // namespace engine
