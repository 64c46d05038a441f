#pragma once
// Read-only store of the package data, addressed by relative '/'-separated
// paths. On desktop it is a folder; on a device it may live inside the
// installed package archive, so callers must not assume files on disk.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A file of the store opened for reading in pieces.
class PackageStream {
public:
    virtual ~PackageStream() = default;

    // Fills `into` from the current position; returns the bytes read, 0 at the
    // end of the file or after a read error (see Failed).
    virtual std::size_t Read(std::span<std::uint8_t> into) = 0;
    // Size of the whole file in bytes.
    virtual std::uint64_t Size() const = 0;
    // Bytes read so far.
    virtual std::uint64_t Position() const = 0;
    // True once a read error happened (the error was logged).
    virtual bool Failed() const = 0;
};

class PackageStore {
public:
    virtual ~PackageStore() = default;

    // True when `path` names a file (a folder does not count).
    virtual bool Exists(std::string_view path) const = 0;
    // Size in bytes; 0 when the file is missing or unreadable.
    virtual std::uint64_t Size(std::string_view path) const = 0;
    // The whole file, or nothing when it is missing or unreadable.
    virtual std::optional<std::vector<std::uint8_t>> Read(std::string_view path) const = 0;
    // A stream on the file, or null when it is missing or unreadable.
    virtual std::unique_ptr<PackageStream> Open(std::string_view path) const = 0;
    // Where the store reads from, for log lines ("folder /opt/game/package").
    virtual std::string Describe() const = 0;

    // Checks a relative path and gives its canonical form: empty and "."
    // segments dropped. Refuses (logs an error, returns nothing) paths that are
    // absolute, carry a drive letter, a backslash, a NUL or a ".." segment, so
    // no request can reach outside the store.
    static std::optional<std::string> NormalizePath(std::string_view path);
};

}  // namespace engine
