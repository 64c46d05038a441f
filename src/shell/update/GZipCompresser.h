#pragma once
// Compresses byte arrays into one gzip member (RFC 1952) at the default
// level 6, at once or as a background job. Keeps no state between calls, so
// the process-wide instance (Singleton<GZipCompresser>) serves every thread.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class ThreadJob;
class ThreadManager;

class GZipCompresser {
public:
    static constexpr int kDefaultLevel = 6;

    std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> data) const;

    // Compresses a copy of the input on the registered thread manager; the
    // job's result is the compressed std::vector<std::uint8_t>. Throws
    // std::runtime_error when no thread manager is registered. The form
    // without a manager looks it up in the registry: main thread only.
    std::shared_ptr<ThreadJob> CompressAsync(std::vector<std::uint8_t> data) const;
    std::shared_ptr<ThreadJob> CompressAsync(ThreadManager& threads, std::vector<std::uint8_t> data) const;
};
