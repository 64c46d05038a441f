#pragma once
// The wire frame shared by both directions:
//   0  length (4, big-endian): bytes that follow, 34 + n + content size
//   4  UserID, MsgID, RoomID, RequestID, sequence (4 each)
//  24  flag (1)
//  25  apkVersion, resVersion, dataVersion (4 each)
//  37  n (1): bytes of the UTF-8 session id
//  38  session id (n), then the content to the end
// A body is a frame without its length field, so body offsets are frame
// offsets minus 4.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/jobs/ByteChunk.h"
#include "shell/net/FrameHeader.h"

class FrameLayout {
public:
    static constexpr std::int32_t kLengthSize = 4;
    static constexpr std::int32_t kHeaderSize = 34;  // body bytes before the session id
    static constexpr std::int32_t kMinFrameSize = kLengthSize + kHeaderSize;
    static constexpr std::int32_t kSessionLengthAt = 33;  // in the body
    static constexpr std::size_t kMaxSessionIdBytes = 255;

    // Size of the frame for a session id and content of these sizes.
    static std::int64_t FrameSize(std::size_t sessionBytes, std::size_t contentBytes) {
        return static_cast<std::int64_t>(kMinFrameSize) + static_cast<std::int64_t>(sessionBytes) +
               static_cast<std::int64_t>(contentBytes);
    }

    // Composes one whole frame into a chunk of the shared pool; the caller
    // owns the chunk. Throws std::length_error for a session id over 255
    // bytes (its length byte could not say so) or a frame the pool refuses.
    static OwnedChunk Compose(const FrameHeader& header, std::string_view sessionId,
                              std::span<const std::byte> content);
    // Writes a frame into `out`, which must be exactly FrameSize(...) bytes.
    static void Write(std::span<std::byte> out, const FrameHeader& header, std::string_view sessionId,
                      std::span<const std::byte> content);

    // Reads a body back. Returns false, with `error` naming the fault, when
    // the body is shorter than its header or its session id says.
    struct Body {
        FrameHeader header;
        std::string_view sessionId;
        std::span<const std::byte> content;
    };
    static bool Read(std::span<const std::byte> body, Body& out, std::string* error = nullptr);
    // Empty when a body of `bodyLength` bytes whose session length byte is
    // `sessionBytes` fits the layout, else what is wrong.
    static std::string CheckBody(std::int64_t bodyLength, int sessionBytes);
};
