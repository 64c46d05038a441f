/*
 * Gives fuzz targets a way to report a broken property, quiet or count engine log output, work in
 * a per-process scratch folder and normalise archive names. Fail prints and aborts, which skips
 * static destructors, so the scratch folder then stays on disk. FreshFolder builds on ScratchRoot,
 * whose folder is made at the first call and removed at normal exit.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace fuzz {

void Fail(std::string_view what) {
    // A string_view need not end in a null character, so the length is passed along.
    std::fprintf(stderr, "\nfuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
}

void QuietLog() {
    static const bool once = [] {
        const char* keep = std::getenv("FUZZ_LOG");
        if (!keep || std::string_view(keep) != "1") engine::Log::SetConsoleEnabled(false);
        return true;
    }();
    (void)once;
}

// The listener captures this, so the object must not be copied or moved, and the destructor has to
// unregister it.
ErrorCount::ErrorCount()
    : token_(engine::Log::AddListener([this](const engine::LogMessage& m) {
          if (m.type == engine::LogType::Error || m.type == engine::LogType::Exception) ++errors_;
      })) {}
ErrorCount::~ErrorCount() { engine::Log::RemoveListener(token_); }
int ErrorCount::Errors() const { return errors_; }

namespace {
struct Scratch {
    fs::path path;
    Scratch() {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process id keeps parallel fuzz processes apart.
        path = base / ("cellars-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(path, ec);
        fs::create_directories(path);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};
}  // namespace

const fs::path& ScratchRoot() {
    static Scratch scratch;
    return scratch.path;
}

fs::path FreshFolder(const std::string& name) {
    fs::path folder = ScratchRoot() / name;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    return folder;
}

std::uint64_t Choices::Next() {
    // splitmix64: cheap and well mixed for any seed.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// For example "a\b/../c" gives "a/c", while "a/../../b" is refused because the second ".." finds
// no part left. An empty name or "a/.." gives an empty string, not a refusal.
std::optional<std::string> InsideName(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    if (!name.empty() && name.front() == '/') return std::nullopt;
    if (name.size() >= 2 && name[1] == ':') return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With <= a trailing slash yields one last empty part, which is dropped.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string out;
    for (auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string ToText(std::span<const std::uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace fuzz
