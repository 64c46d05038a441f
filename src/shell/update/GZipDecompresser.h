#pragma once
// Decompresses gzip data (RFC 1952), at once or as a background job. Any
// member is accepted, whatever its header flags; members written one after
// another decompress to their concatenation, as the gzip tool does. Corrupt,
// truncated or non-gzip input raises GZipException naming the byte offset,
// and so does an output that would exceed the limit (256 MiB unless set), so
// that a hostile or damaged size field cannot exhaust memory.
//
// An empty input decompresses to an empty output.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class ThreadJob;
class ThreadManager;

class GZipDecompresser {
public:
    static constexpr std::size_t kDefaultOutputLimit = std::size_t{256} << 20;

    std::vector<std::uint8_t> Decompress(std::span<const std::uint8_t> zippedData) const;
    std::vector<std::uint8_t> Decompress(std::span<const std::uint8_t> zippedData, std::size_t outputLimit) const;

    // Decompresses a copy of the input on the registered thread manager; the
    // job's result is the std::vector<std::uint8_t>, a failure its error.
    // Throws std::runtime_error when no thread manager is registered. The
    // form without a manager looks it up in the registry: main thread only.
    std::shared_ptr<ThreadJob> DecompressAsync(std::vector<std::uint8_t> zippedData) const;
    std::shared_ptr<ThreadJob> DecompressAsync(ThreadManager& threads, std::vector<std::uint8_t> zippedData) const;

    // The largest output Decompress accepts; read when a call starts.
    std::size_t OutputLimit() const { return outputLimit_.load(std::memory_order_relaxed); }
    void SetOutputLimit(std::size_t bytes) { outputLimit_.store(bytes, std::memory_order_relaxed); }

private:
    std::atomic<std::size_t> outputLimit_{kDefaultOutputLimit};
};
