#pragma once
// Replaces a file so that a reader, or the next run after a crash or power
// loss, sees either the old content or the new, never a mix: the bytes go to
// a temporary file in the same folder, are flushed to disk, and the temporary
// is renamed over the target.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class AtomicFile {
public:
    // Returns false and logs one line naming the file and the reason on
    // failure; the old file is then untouched. The folder must exist.
    static bool Write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
    static bool Write(const std::filesystem::path& path, std::string_view text);

    // As Write, but gives the reason to the caller instead of logging it.
    static bool Write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                      std::string& error);
};

}  // namespace engine
