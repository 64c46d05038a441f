#pragma once
// Receives the body of an HTTP response on the main thread: the announced
// length once, then the bytes in chunks of at most ReceiveBufferSize(), then
// the completion. Subclasses decide where the bytes go (memory, a file).
#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

class DownloadHandler {
public:
    static constexpr std::size_t kDefaultBufferSize = 64 * 1024;

    explicit DownloadHandler(std::size_t receiveBufferSize = kDefaultBufferSize);
    virtual ~DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    // Largest chunk handed to ReceiveData.
    std::size_t ReceiveBufferSize() const { return bufferSize_; }

    // The length the response announces (0 when it announces none); called
    // once, before the first chunk.
    virtual void ReceiveContentLength(std::uint64_t contentLength) { (void)contentLength; }
    // One chunk; never empty. Returning false stops the transfer.
    virtual bool ReceiveData(std::span<const std::uint8_t> data) = 0;
    // The whole body arrived (not called for a failed or aborted transfer).
    virtual void CompleteContent() {}

private:
    std::size_t bufferSize_;
};

}  // namespace engine
