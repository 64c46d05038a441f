/*
 * Turns the argument list into a filled PlayerOptions in one left-to-right pass, throwing
 * std::invalid_argument at the first argument it cannot accept. Each branch that takes a value
 * pulls it through one lambda, checks it and only then moves on, so a returned object has had
 * every given number and fixed-choice word checked. The two required folders are tested after the
 * pass, since flags may come in any order. Repeating a flag replaces its earlier value, except
 * --set, which collects.
 */
#include "PlayerOptions.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"

namespace {

// Accepts the text only when from_chars consumes all of it: "60" passes, while "60x" stops before
// the end and throws. Empty text, leading spaces, a leading "+" and values out of range for T are
// refused with the same message.
template <class T>
T Number(const std::string& flag, const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) throw std::invalid_argument(flag + ": not a number: \"" + text + "\"");
    return value;
}

}  // namespace

PlayerOptions PlayerOptions::Parse(const std::vector<std::string>& args) {
    PlayerOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own ++i then steps past it: for "--frames 10" at i
        // = 0 it returns args[1] and the next flag is read at i = 2. Call it once per flag, as a
        // second call would swallow the following argument.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        if (a == "--package") {
            o.packageDir = value();
        } else if (a == "--data") {
            o.dataDir = value();
        } else if (a == "--battle-editor") {
            o.battleEditor = true;
        } else if (a == "--frames") {
            long n = Number<long>(a, value());
            if (n < 0) throw std::invalid_argument("--frames: must not be negative: " + std::to_string(n));
            o.frames = n;
        } else if (a == "--seconds") {
            double s = Number<double>(a, value());
            // from_chars reads "inf" and "nan" as numbers, so the range test needs the finite
            // check beside it to keep infinity out.
            if (!(s >= 0) || !std::isfinite(s)) throw std::invalid_argument("--seconds: must be a positive number");
            o.seconds = s;
        } else if (a == "--fixed-dt") {
            float dt = Number<float>(a, value());
            if (!(dt > 0) || !std::isfinite(dt)) throw std::invalid_argument("--fixed-dt: must be above 0");
            o.fixedDt = dt;
        } else if (a == "--fps") {
            double fps = Number<double>(a, value());
            if (!(fps > 0) || !std::isfinite(fps)) throw std::invalid_argument("--fps: must be above 0");
            o.fps = fps;
        } else if (a == "--set") {
            const std::string& kv = value();
            // The find comes first so that front() is not reached on an empty string. "KEY=" and
            // "A=B=C" pass; "=B" does not.
            if (kv.find('=') == std::string::npos || kv.front() == '=')
                throw std::invalid_argument("--set: expected KEY=VALUE, got \"" + kv + "\"");
            o.settings.push_back(kv);
        } else if (a == "--report-screen") {
            o.reportScreen = true;
        } else if (a == "--answer-dialogs") {
            const std::string& answer = value();
            if (answer != "confirm" && answer != "cancel" && answer != "none")
                throw std::invalid_argument("--answer-dialogs: expected confirm, cancel or none, got \"" + answer +
                                            "\"");
            o.answerDialogs = answer;
            // Any accepted answer, "none" included, also turns on the screen report.
            o.reportScreen = true;
        } else if (a == "--keep-running") {
            o.keepRunning = true;
        } else if (a == "--strict") {
            o.strict = true;
        } else if (a == "--log-level") {
            o.logLevel = value();
            if (!engine::Log::ParseLevel(o.logLevel))
                throw std::invalid_argument("--log-level: expected info, warning, error or exception, got \"" +
                                            o.logLevel + "\"");
        } else if (a == "--quiet" || a == "-q") {
            // Shares its field with --log-level, so whichever comes last on the command line wins.
            o.logLevel = "error";
        } else if (a == "--log-file") {
            o.logFile = value();
        } else if (a == "--net") {
            const std::string& n = value();
            if (n != "wifi" && n != "mobile" && n != "none")
                throw std::invalid_argument("--net: expected wifi, mobile or none, got \"" + n + "\"");
            o.network = n;
        } else if (a == "--audio-out") {
            o.audioOut = value();
        } else if (a == "--java") {
            o.javaClassPath = value();
            if (o.javaClassPath.empty()) throw std::invalid_argument("--java: expected a class path");
        } else if (a == "--input") {
            o.inputFile = value();
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            throw std::invalid_argument("unknown option \"" + a + "\"");
        }
    }
    // Asking for help waives both folders, so a result with help set may hold empty paths. A bad
    // flag beside --help still throws, because that happens inside the loop.
    if (!o.help && o.packageDir.empty()) throw std::invalid_argument("--package DIR is required");
    if (!o.help && o.dataDir.empty()) throw std::invalid_argument("--data DIR is required");
    return o;
}

std::string PlayerOptions::Usage() {
    return "usage: cellars --package DIR --data DIR [--battle-editor] [--frames N] [--seconds S]\n"
           "               [--fixed-dt S | --fps N] [--net wifi|mobile|none] [--audio-out FILE]\n"
           "               [--input FILE]\n"
           "               [--set KEY=VALUE]...\n"
           "               [--report-screen] [--answer-dialogs confirm|cancel|none]\n"
           "               [--java CLASSPATH] [--keep-running] [--strict]\n"
           "               [--log-level info|warning|error|exception | --quiet] [--log-file FILE]\n";
}
