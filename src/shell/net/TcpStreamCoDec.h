#pragma once
// Cuts one connection's byte stream back into frame bodies (frames without
// their 4-byte length field). Received bytes gather in a pooled split buffer
// until a frame is whole; each whole body is copied into a pooled chunk of
// its own and queued. Every buffer comes from the shared byte pool and goes
// back to it when the codec is destroyed.
//
// A length field below the header size or above the maximum frame size, or
// a body too short for its own session id, puts the codec in a failed state:
// Decode returns false from then on and Error() says what was wrong. Nothing
// is ever read or written outside a chunk.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>

#include "shell/jobs/ByteChunk.h"

class TcpStreamCoDec {
public:
    static constexpr std::int32_t msgLengthSize = 4;
    static constexpr std::int64_t kDefaultMaxFrameSize = std::int64_t{16} << 20;

    explicit TcpStreamCoDec(std::int64_t maxFrameSize = kDefaultMaxFrameSize);

    // Feeds one received block (copied, not kept). Returns false once the
    // stream broke the frame format.
    bool Decode(std::span<const std::byte> recvBuffer);
    bool Decode(const ByteChunk& recvBuffer) { return Decode(std::span<const std::byte>(recvBuffer.Span())); }

    // The oldest whole body; the taker owns it.
    std::optional<OwnedChunk> GetReceivedObject();

    // Copies len bytes inside one array from sourceIndex down to destIndex.
    static void MemMove(std::byte* buff, std::int64_t sourceIndex, std::int64_t destIndex, std::int64_t len);

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    std::int64_t MaxFrameSize() const { return maxFrameSize_; }

    // Inspection for tests and diagnostics.
    std::int32_t SplitBufferLength() const { return _splitBuff.Length(); }
    std::int32_t BufferedBytes() const { return _curSplitPos; }
    std::size_t QueuedCount() const { return _recvMsg.size(); }

private:
    bool Fail(std::string error);

    OwnedChunk _splitBuff;
    std::int32_t _curSplitPos = 0;
    std::deque<OwnedChunk> _recvMsg;
    std::int64_t maxFrameSize_;
    std::string error_;
};
