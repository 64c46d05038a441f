// The frame decoder against a small reference decoder. The first input byte
// chooses how the rest (the received stream) is cut into blocks; the codec,
// fed block by block, must deliver exactly the bodies the reference finds in
// the whole stream, fail exactly when it does, and keep exactly the
// reference's incomplete tail. Every body must read back into fields that
// compose to the same frame bytes.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "shell/net/FrameLayout.h"
#include "shell/net/TcpStreamCoDec.h"

namespace {

// Small enough that the fuzzer reaches the limit.
constexpr std::int64_t kMaxFrame = 1 << 14;

std::int32_t Be32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                     std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]});
}

struct Reference {
    std::vector<std::span<const std::uint8_t>> bodies;
    bool failed = false;
    std::size_t tail = 0;  // bytes of an incomplete frame at the end
};

// The framing as written down: 4-byte big-endian length, a body of at least
// 34 bytes that also holds its session id, no more than the maximum.
Reference Decode(std::span<const std::uint8_t> s) {
    Reference r;
    std::size_t at = 0;
    while (s.size() - at >= 4) {
        const std::int64_t length = Be32(s.data() + at);
        if (length < 34 || length > kMaxFrame) {
            r.failed = true;
            return r;
        }
        if (at + 4 + static_cast<std::size_t>(length) > s.size()) break;
        auto body = s.subspan(at + 4, static_cast<std::size_t>(length));
        if (34 + std::int64_t{body[33]} > length) {
            r.failed = true;
            return r;
        }
        r.bodies.push_back(body);
        at += 4 + static_cast<std::size_t>(length);
    }
    r.tail = s.size() - at;
    return r;
}

std::span<const std::byte> AsBytes(std::span<const std::uint8_t> s) { return std::as_bytes(s); }

void CheckBody(std::span<const std::byte> got, std::span<const std::uint8_t> want) {
    fuzz::Check(got.size() == want.size() && std::memcmp(got.data(), want.data(), want.size()) == 0,
                "a body differs from the reference's");
    FrameLayout::Body read;
    std::string error;
    fuzz::Check(FrameLayout::Read(got, read, &error), "a delivered body does not read: " + error);
    const std::uint8_t* p = want.data();
    const FrameHeader& h = read.header;
    fuzz::Check(h.UserID == Be32(p) && h.MsgID == Be32(p + 4) && h.RoomID == Be32(p + 8) &&
                    h.RequestID == Be32(p + 12) && h.sequence == Be32(p + 16) && h.flag == p[20] &&
                    h.apkVersion == Be32(p + 21) && h.resVersion == Be32(p + 25) && h.dataVersion == Be32(p + 29),
                "header fields read wrong");
    fuzz::Check(read.sessionId.size() == p[33] &&
                    std::memcmp(read.sessionId.data(), p + 34, read.sessionId.size()) == 0,
                "session id read wrong");
    fuzz::Check(read.content.size() == want.size() - 34 - p[33], "content size wrong");
    // Composing the fields again gives the frame that carried them.
    OwnedChunk again = FrameLayout::Compose(h, read.sessionId, read.content);
    const auto* frame = reinterpret_cast<const std::uint8_t*>(again.Data());
    fuzz::Check(static_cast<std::size_t>(again.Length()) == want.size() + 4 &&
                    Be32(frame) == static_cast<std::int32_t>(want.size()) &&
                    std::memcmp(frame + 4, want.data(), want.size()) == 0,
                "composing the read fields does not give the frame back");
}

void Feed(std::span<const std::uint8_t> stream, std::uint8_t mode, const Reference& ref) {
    // Block sizes: single bytes, small, around a header, large, or all at once.
    static constexpr std::size_t kMaxBlock[] = {1, 5, 40, 600, 1 << 20};
    const std::size_t maxBlock = kMaxBlock[mode % 5];
    fuzz::Choices choices(mode);
    TcpStreamCoDec codec(kMaxFrame);
    std::size_t at = 0;
    while (at < stream.size()) {
        // Empty blocks too: they must change nothing.
        const std::size_t n = std::min(choices.UpTo(maxBlock), stream.size() - at);
        const bool wasFailed = codec.Failed();
        const bool ok = codec.Decode(AsBytes(stream.subspan(at, n)));
        fuzz::Check(ok == !codec.Failed(), "Decode's result disagrees with Failed()");
        fuzz::Check(!wasFailed || !ok, "a failed codec accepted more bytes");
        fuzz::Check(codec.Failed() || codec.BufferedBytes() <= codec.SplitBufferLength(),
                    "more buffered bytes than the split buffer holds");
        at += n;
    }
    fuzz::Check(codec.Failed() == ref.failed, ref.failed ? "the codec accepted a frame the reference refuses"
                                                         : "the codec refused a stream the reference accepts: " +
                                                               codec.Error());
    fuzz::Check(!codec.Failed() || !codec.Error().empty(), "failed without saying why");
    if (!ref.failed)
        fuzz::Check(static_cast<std::size_t>(codec.BufferedBytes()) == ref.tail,
                    "the incomplete tail differs from the reference's");
    fuzz::Check(codec.QueuedCount() == ref.bodies.size(), "the number of bodies differs from the reference's");
    for (const auto& want : ref.bodies) {
        auto got = codec.GetReceivedObject();
        fuzz::Check(got.has_value(), "a body is missing");
        CheckBody(std::as_bytes(got->Span()), want);
    }
    fuzz::Check(!codec.GetReceivedObject(), "a body beyond the reference's");
}

}  // namespace

CELLARS_FUZZ_TARGET(FuzzFrames) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    const Reference ref = Decode(stream);
    Feed(stream, data[0], ref);
    // The whole stream in one block must agree as well.
    if (data[0] % 5 != 4) Feed(stream, 4, ref);
    return 0;
}
