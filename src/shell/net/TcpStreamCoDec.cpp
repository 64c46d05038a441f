#include "shell/net/TcpStreamCoDec.h"

#include <algorithm>
#include <cstring>

#include "shell/jobs/BytesAllocator.h"
#include "shell/net/BigEndian.h"
#include "shell/net/FrameLayout.h"

TcpStreamCoDec::TcpStreamCoDec(std::int64_t maxFrameSize)
    : _splitBuff(BytesAllocator::Shared().GetOwned(1024)), maxFrameSize_(maxFrameSize) {}

bool TcpStreamCoDec::Fail(std::string error) {
    error_ = std::move(error);
    _curSplitPos = 0;
    return false;
}

bool TcpStreamCoDec::Decode(std::span<const std::byte> recvBuffer) {
    if (Failed()) return false;
    if (recvBuffer.empty()) return true;

    const std::int64_t needed = std::int64_t{_curSplitPos} + static_cast<std::int64_t>(recvBuffer.size());
    if (_splitBuff.Length() < needed) {
        // Grow geometrically so a large frame in many small blocks costs few copies.
        const std::int64_t grown = std::max<std::int64_t>(needed, std::int64_t{_splitBuff.Length()} * 2);
        OwnedChunk bigger = BytesAllocator::Shared().GetOwned(grown);
        if (_curSplitPos > 0) std::memcpy(bigger.Data(), _splitBuff.Data(), static_cast<std::size_t>(_curSplitPos));
        _splitBuff = std::move(bigger);
    }
    std::memcpy(_splitBuff.Data() + _curSplitPos, recvBuffer.data(), recvBuffer.size());
    _curSplitPos = static_cast<std::int32_t>(needed);

    // Whole frames are taken from a read cursor; what is left moves to the
    // front once, so a block of many frames costs one move, not one per frame.
    const std::byte* base = _splitBuff.Data();
    std::int32_t at = 0;
    while (_curSplitPos - at >= msgLengthSize) {
        const std::int64_t length = BigEndian::LoadInt32(base + at);
        if (length < FrameLayout::kHeaderSize) return Fail(FrameLayout::CheckBody(length, 0));
        if (length > maxFrameSize_) {
            return Fail("frame length " + std::to_string(length) + " exceeds the maximum frame length " +
                        std::to_string(maxFrameSize_));
        }
        if (length + msgLengthSize > _curSplitPos - at) break;  // incomplete: wait for more bytes
        const std::byte* body = base + at + msgLengthSize;
        const int sessionBytes = std::to_integer<int>(body[FrameLayout::kSessionLengthAt]);
        if (std::string fault = FrameLayout::CheckBody(length, sessionBytes); !fault.empty()) {
            return Fail(std::move(fault));
        }
        OwnedChunk message = BytesAllocator::Shared().GetOwned(length);
        std::memcpy(message.Data(), body, static_cast<std::size_t>(length));
        _recvMsg.push_back(std::move(message));
        at += msgLengthSize + static_cast<std::int32_t>(length);
    }
    if (at > 0) {
        _curSplitPos -= at;
        MemMove(_splitBuff.Data(), at, 0, _curSplitPos);
    }
    return true;
}

std::optional<OwnedChunk> TcpStreamCoDec::GetReceivedObject() {
    if (_recvMsg.empty()) return std::nullopt;
    std::optional<OwnedChunk> body(std::move(_recvMsg.front()));
    _recvMsg.pop_front();
    return body;
}

void TcpStreamCoDec::MemMove(std::byte* buff, std::int64_t sourceIndex, std::int64_t destIndex, std::int64_t len) {
    if (len <= 0) return;
    // Same result as a forward byte loop for the downward move it serves.
    std::memmove(buff + destIndex, buff + sourceIndex, static_cast<std::size_t>(len));
}
