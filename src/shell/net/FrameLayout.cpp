/*
 * Builds and parses length-prefixed frames. Compose rejects an oversized session id, takes a chunk
 * of the computed size and lets Write fill it; Read takes a body without the length field and has
 * CheckBody approve the sizes before it loads the header. The offsets in Write and Read describe
 * the same layout and must change together, those in Read being 4 lower.
 */
#include "shell/net/FrameLayout.h"

#include <cstring>
#include <stdexcept>

#include "shell/jobs/BytesAllocator.h"
#include "shell/net/BigEndian.h"

OwnedChunk FrameLayout::Compose(const FrameHeader& header, std::string_view sessionId,
                                std::span<const std::byte> content) {
    if (sessionId.size() > kMaxSessionIdBytes) {
        throw std::length_error("session id of " + std::to_string(sessionId.size()) +
                                " bytes does not fit a frame (at most 255)");
    }
    OwnedChunk chunk = BytesAllocator::Shared().GetOwned(FrameSize(sessionId.size(), content.size()));
    Write(chunk.Span(), header, sessionId, content);
    return chunk;
}

void FrameLayout::Write(std::span<std::byte> out, const FrameHeader& header, std::string_view sessionId,
                        std::span<const std::byte> content) {
    std::byte* p = out.data();
    const auto n = sessionId.size();
    // The length leaves out its own 4 bytes: a 3-byte session id and 10 content bytes make a frame
    // of 51 bytes that stores 47.
    BigEndian::StoreInt32(p + 0, static_cast<std::int32_t>(out.size()) - kLengthSize);
    BigEndian::StoreInt32(p + 4, header.UserID);
    BigEndian::StoreInt32(p + 8, header.MsgID);
    BigEndian::StoreInt32(p + 12, header.RoomID);
    BigEndian::StoreInt32(p + 16, header.RequestID);
    BigEndian::StoreInt32(p + 20, header.sequence);
    p[24] = static_cast<std::byte>(header.flag);
    BigEndian::StoreInt32(p + 25, header.apkVersion);
    BigEndian::StoreInt32(p + 29, header.resVersion);
    BigEndian::StoreInt32(p + 33, header.dataVersion);
    p[37] = static_cast<std::byte>(n & 0xFF);
    // The emptiness tests keep a null pointer away from memcpy, which does not allow one even for
    // zero bytes.
    if (n > 0) std::memcpy(p + kMinFrameSize, sessionId.data(), n);
    if (!content.empty()) std::memcpy(p + kMinFrameSize + n, content.data(), content.size());
}

std::string FrameLayout::CheckBody(std::int64_t bodyLength, int sessionBytes) {
    if (bodyLength < kHeaderSize) {
        return "frame length " + std::to_string(bodyLength) + " is below the header size 34";
    }
    // With a session id of 7 bytes a body of 40 fails, as it needs 41; with 6 bytes it passes and
    // the content is empty.
    if (bodyLength < kHeaderSize + sessionBytes) {
        return "frame length " + std::to_string(bodyLength) + " cannot hold its session id of " +
               std::to_string(sessionBytes) + " bytes";
    }
    return {};
}

bool FrameLayout::Read(std::span<const std::byte> body, Body& out, std::string* error) {
    const auto length = static_cast<std::int64_t>(body.size());
    // A body too short to contain the session length byte counts as 0 here, and CheckBody then
    // rejects it by its length alone.
    const int n = length > kSessionLengthAt ? std::to_integer<int>(body[kSessionLengthAt]) : 0;
    if (std::string fault = CheckBody(length, n); !fault.empty()) {
        if (error != nullptr) *error = std::move(fault);
        return false;
    }
    const std::byte* p = body.data();
    FrameHeader& h = out.header;
    h.UserID = BigEndian::LoadInt32(p + 0);
    h.MsgID = BigEndian::LoadInt32(p + 4);
    h.RoomID = BigEndian::LoadInt32(p + 8);
    h.RequestID = BigEndian::LoadInt32(p + 12);
    h.sequence = BigEndian::LoadInt32(p + 16);
    h.flag = std::to_integer<std::uint8_t>(p[20]);
    h.apkVersion = BigEndian::LoadInt32(p + 21);
    h.resVersion = BigEndian::LoadInt32(p + 25);
    h.dataVersion = BigEndian::LoadInt32(p + 29);
    // sessionId and content are views into body, not copies, so they are valid only while the
    // bytes behind body are.
    out.sessionId = std::string_view(reinterpret_cast<const char*>(p + kHeaderSize), static_cast<std::size_t>(n));
    out.content = body.subspan(static_cast<std::size_t>(kHeaderSize + n));
    return true;
}
