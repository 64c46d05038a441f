/*
 * Turns a text of JSON lines into a list of timed input events, then hands them to Input while the
 * game runs. Loading reads the whole file and parses it at once, so a malformed line surfaces as
 * an exception before the first event is queued. Each line becomes one event with either a frame
 * number or a time as its trigger. From then on Feed, called with the current frame and time,
 * scans the list and queues what has come due, marking it so that it goes out once.
 */
#include "engine/input/InputReplay.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/input/Input.h"

namespace engine {

namespace {

using json = nlohmann::json;
using Kind = InputEvent::Kind;

// An optional key falls back only when it is absent: present with another type, such as "finger":
// null, it still throws.
float Number(const json& line, const char* key, bool required, float fallback = 0) {
    auto it = line.find(key);
    if (it == line.end()) {
        if (required) throw std::invalid_argument(std::string(key) + ": missing (a number)");
        return fallback;
    }
    if (!it->is_number()) throw std::invalid_argument(std::string(key) + ": expected a number, got " + it->dump());
    return it->get<float>();
}

std::string Text(const json& line, const char* key) {
    auto it = line.find(key);
    if (it == line.end() || !it->is_string()) throw std::invalid_argument(std::string(key) + ": expected a string");
    return it->get<std::string>();
}

// Collects the allowed names while it searches, so by the time no name has matched the error can
// list them all: a mouse phase "tap" gives: expected one of move, down, up, got "tap".
Kind Phase(const json& line, std::initializer_list<std::pair<const char*, Kind>> phases) {
    std::string phase = Text(line, "phase");
    std::string allowed;
    for (auto& [name, kind] : phases) {
        if (phase == name) return kind;
        allowed += (allowed.empty() ? "" : ", ") + std::string(name);
    }
    throw std::invalid_argument("phase: expected one of " + allowed + ", got \"" + phase + "\"");
}

InputReplay::Timed Read(const json& line) {
    if (!line.is_object()) throw std::invalid_argument("expected an object");
    InputReplay::Timed t;
    bool byFrame = line.contains("frame"), byTime = line.contains("time");
    // Equal flags mean both keys or neither, and either case leaves the trigger undefined.
    if (byFrame == byTime) throw std::invalid_argument("expected exactly one of \"frame\" and \"time\"");
    if (byFrame) {
        // The lookup with [] on a const object needs an existing key, which byFrame guarantees.
        // Frames start at 1, so an accepted number can't collide with the -1 that marks an event
        // as timed.
        if (!line["frame"].is_number_integer() || line["frame"].get<std::int64_t>() < 1)
            throw std::invalid_argument("frame: expected a frame number from 1");
        t.frame = line["frame"].get<std::int64_t>();
    } else {
        t.time = Number(line, "time", true);
        if (t.time < 0) throw std::invalid_argument("time: expected seconds from 0");
    }
    std::string kind = Text(line, "kind");
    InputEvent& e = t.event;
    if (kind == "touch") {
        e.kind = Phase(line, {{"down", Kind::TouchDown}, {"move", Kind::TouchMove}, {"up", Kind::TouchUp},
                              {"cancel", Kind::TouchCancel}});
        e.position = {Number(line, "x", true), Number(line, "y", true)};
        e.finger = static_cast<int>(Number(line, "finger", false));
    } else if (kind == "mouse") {
        e.kind = Phase(line, {{"move", Kind::MouseMove}, {"down", Kind::MouseDown}, {"up", Kind::MouseUp}});
        e.position = {Number(line, "x", true), Number(line, "y", true)};
        e.button = static_cast<int>(Number(line, "button", false));
    } else if (kind == "wheel") {
        e.kind = Kind::Wheel;
        e.delta = {Number(line, "dx", false), Number(line, "dy", false)};
    } else if (kind == "key") {
        e.kind = Phase(line, {{"down", Kind::KeyDown}, {"up", Kind::KeyUp}});
        e.key = Text(line, "key");
    } else if (kind == "text") {
        e.kind = Kind::Text;
        e.text = Text(line, "text");
    } else if (kind == "tilt") {
        e.kind = Kind::Tilt;
        e.tilt = {Number(line, "x", true), Number(line, "y", true), Number(line, "z", true)};
    } else {
        throw std::invalid_argument("kind: expected one of touch, mouse, wheel, key, text, tilt, got \"" + kind + "\"");
    }
    return t;
}

}  // namespace

InputReplay InputReplay::Parse(std::string_view text, const std::string& name) {
    InputReplay replay;
    std::istringstream in{std::string(text)};
    std::string line;
    // The counter advances on skipped lines too, so the number in an error is the line's place in
    // the file.
    for (int number = 1; std::getline(in, line); ++number) {
        std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;  // blank lines and comments
        try {
            replay.events_.push_back(Read(json::parse(line)));
        } catch (const json::exception& e) {
            throw std::invalid_argument(name + ":" + std::to_string(number) + ": not JSON (" + e.what() + ")");
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(name + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    // Feed indexes done_ in step with events_, so both need the same length. With no events,
    // Finished() is true from the start.
    replay.done_.assign(replay.events_.size(), false);
    return replay;
}

InputReplay InputReplay::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::invalid_argument(file.string() + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

// Scans the whole list instead of keeping a cursor, because the file need not be sorted: with
// frame 10 listed before frame 3, the second event goes out at frame 3 and the first waits. Events
// due together are queued in file order.
void InputReplay::Feed(Input& input, std::int64_t frame, double time) {
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (done_[i]) continue;
        const Timed& t = events_[i];
        // Using >= rather than equality means that an event for frame 5 still goes out if the
        // first call comes at frame 7.
        bool due = t.frame >= 0 ? frame >= t.frame : time + 1e-9 >= t.time;
        if (!due) continue;
        done_[i] = true;
        ++fed_;
        input.Queue(t.event);
    }
}

}  // namespace engine
