/*
 * Checks the wire format of one frame and the codec that cuts a TCP byte stream back into frames.
 * The layout tests compose frames and compare or re-read their bytes; the codec tests feed such
 * frames, whole or in pieces, to Decode and then empty its queue. A frame is a 4-byte big-endian
 * length followed by a body of at least 34 bytes, and what the codec hands out is the body without
 * the length. Buffers come from one shared allocator, so the last tests also check that nothing
 * stays held and that its bookkeeping is still consistent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "shell/jobs/BytesAllocator.h"
#include "shell/net/BigEndian.h"
#include "shell/net/FrameLayout.h"
#include "shell/net/TcpStreamCoDec.h"

namespace {

using Bytes = std::vector<std::byte>;

Bytes ToBytes(std::string_view text) {
    Bytes out(text.size());
    std::memcpy(out.data(), text.data(), text.size());
    return out;
}

// Copies the composed bytes out, because the chunk is local and ends with this call.
Bytes Frame(const FrameHeader& header, std::string_view session, const Bytes& content) {
    OwnedChunk chunk = FrameLayout::Compose(header, session, content);
    return {chunk.Span().begin(), chunk.Span().end()};
}

// The one-letter session makes these frames 39 bytes plus content: 4 for the length, 34 of fixed
// body, 1 of session.
Bytes Frame(std::int32_t msgId, const Bytes& content = {}) {
    FrameHeader h;
    h.MsgID = msgId;
    return Frame(h, "s", content);
}

// Takes bodies in queue order until none is left, copying each one before its chunk goes out of
// scope.
std::vector<Bytes> Drain(TcpStreamCoDec& codec) {
    std::vector<Bytes> out;
    while (auto body = codec.GetReceivedObject()) out.emplace_back(body->Span().begin(), body->Span().end());
    return out;
}

// Offset 4 skips UserID, since a delivered body no longer carries the length field. The caller
// must pass at least 8 bytes.
std::int32_t MsgIdOf(const Bytes& body) { return BigEndian::LoadInt32(body.data() + 4); }

}  // namespace

TEST(FrameLayoutTest, ComposesTheSmallestAndASessionFrameByteForByte) {
    const Bytes empty = Frame(FrameHeader{}, "", {});
    ASSERT_EQ(empty.size(), 38u);
    // 0x22 is 34: the length counts neither its own 4 bytes nor, here, any session or content.
    EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 4), (Bytes{std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0x22}}));

    // Each field gets a different value, so two swapped fields would show up in the byte
    // comparison. The flag is the only one-byte field, and 0xF6 has its top bit set.
    FrameHeader h{1, 2, 3, 4, 5, 0xF6, 7, 8, 9};
    const Bytes content{std::byte{0xAA}, std::byte{0xBB}};
    const Bytes f = Frame(h, "abc", content);
    // Every byte of the 43-byte frame, in wire order.
    const Bytes expected = {
        std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0x27},  // length 39
        std::byte{0}, std::byte{0}, std::byte{0}, std::byte{1},     // UserID
        std::byte{0}, std::byte{0}, std::byte{0}, std::byte{2},     // MsgID
        std::byte{0}, std::byte{0}, std::byte{0}, std::byte{3},     // RoomID
        std::byte{0}, std::byte{0}, std::byte{0}, std::byte{4},     // RequestID
        std::byte{0}, std::byte{0}, std::byte{0}, std::byte{5},     // sequence
        std::byte{0xF6},                                            // flag
        std::byte{0}, std::byte{0}, std::byte{0}, std::byte{7},     // apkVersion
        std::byte{0}, std::byte{0}, std::byte{0}, std::byte{8},     // resVersion
        std::byte{0}, std::byte{0}, std::byte{0}, std::byte{9},     // dataVersion
        std::byte{3}, std::byte{'a'}, std::byte{'b'}, std::byte{'c'},
        std::byte{0xAA}, std::byte{0xBB}};
    EXPECT_EQ(f, expected);
}

TEST(FrameLayoutTest, ReadGivesBackEveryFieldAndRefusesShortBodies) {
    // Negative numbers, the largest int32 and a flag above 0x7F would expose sign or width errors
    // on the way back.
    const FrameHeader h{-1, 0x7FFFFFFF, -3, 40000, 12, 0x80, -7, 1 << 30, 99};
    // Seven characters but eight bytes in UTF-8; the length byte counts bytes, which is why the
    // error below speaks of 8.
    const std::string session = "sessi\xC3\xB6n";
    const Bytes content = ToBytes("payload");
    const Bytes f = Frame(h, session, content);
    FrameLayout::Body body;
    ASSERT_TRUE(FrameLayout::Read(std::span(f).subspan(4), body));
    EXPECT_EQ(body.header, h);
    EXPECT_EQ(body.sessionId, session);
    EXPECT_EQ(Bytes(body.content.begin(), body.content.end()), content);

    std::string error;
    // 20 bytes cannot hold the 34 fixed ones, so the refusal comes before any session length
    // matters.
    EXPECT_FALSE(FrameLayout::Read(std::span(f).subspan(4, 20), body, &error));
    EXPECT_NE(error.find("below the header size"), std::string::npos);
    // The fixed part is whole here, but only 3 of the 8 announced session bytes follow it.
    Bytes truncated(f.begin() + 4, f.begin() + 4 + 34 + 3);  // session id says 8 bytes
    EXPECT_FALSE(FrameLayout::Read(truncated, body, &error));
    EXPECT_NE(error.find("session id of 8 bytes"), std::string::npos);
}

TEST(FrameLayoutTest, RefusesASessionIdThatItsLengthByteCannotHold) {
    // The session length travels in one byte: 255 is the longest that fits, giving 38 + 255 = 293
    // bytes, and 256 must throw rather than wrap to 0.
    EXPECT_THROW(FrameLayout::Compose({}, std::string(256, 'x'), {}), std::length_error);
    EXPECT_EQ(FrameLayout::Compose({}, std::string(255, 'x'), {}).Length(), 38 + 255);
}

TEST(TcpStreamCoDecTest, CutsBlocksIntoBodiesWhateverTheBlockBoundaries) {
    const Bytes f = Frame(7, ToBytes("0123"));  // 43 bytes
    Bytes two = f;
    const Bytes g = Frame(8);
    two.insert(two.end(), g.begin(), g.end());

    struct Case {
        const char* name;
        Bytes stream;
        // The sizes must add up to the stream's length, or the final check for an empty buffer
        // fails.
        std::vector<std::size_t> blocks;           // block sizes
        std::vector<std::size_t> bodiesAfterEach;  // bodies queued after each block
        std::vector<std::int32_t> msgIds;
    };
    // The splits fall inside the length field (2 or 3 bytes), inside a body (2 + 30 of 43 bytes)
    // and behind a frame boundary (43 + 5, then the last 34 of the second frame's 39). One case
    // also passes an empty block, which must change nothing.
    const std::vector<Case> cases = {
        {"two frames in one block", two, {two.size()}, {2}, {7, 8}},
        {"blocks of 2, 30 and rest", f, {2, 30, f.size() - 32}, {0, 0, 1}, {7}},
        {"3 bytes only buffered", f, {3, 0, f.size() - 3}, {0, 0, 1}, {7}},
        {"frame then part of the next", two, {f.size() + 5, g.size() - 5}, {1, 2}, {7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TcpStreamCoDec codec;
        std::size_t at = 0;
        for (std::size_t i = 0; i < c.blocks.size(); ++i) {
            ASSERT_TRUE(codec.Decode(std::span(c.stream).subspan(at, c.blocks[i])));
            at += c.blocks[i];
            EXPECT_EQ(codec.QueuedCount(), c.bodiesAfterEach[i]);
        }
        // With every frame complete, no leftover bytes may remain to be mistaken for the start of
        // another length.
        EXPECT_EQ(codec.BufferedBytes(), 0);
        std::vector<std::int32_t> ids;
        for (const Bytes& body : Drain(codec)) ids.push_back(MsgIdOf(body));
        EXPECT_EQ(ids, c.msgIds);
    }
}

TEST(TcpStreamCoDecTest, ThreeBytesWaitForTheFourthBeforeTheLengthIsRead) {
    TcpStreamCoDec codec;
    const Bytes f = Frame(1);
    ASSERT_TRUE(codec.Decode(std::span(f).first(3)));
    EXPECT_EQ(codec.BufferedBytes(), 3);
    EXPECT_EQ(codec.QueuedCount(), 0u);
}

TEST(TcpStreamCoDecTest, ALargeFrameGrowsTheSplitBufferToTheNeededSize) {
    TcpStreamCoDec codec;
    EXPECT_EQ(codec.SplitBufferLength(), 1024);
    const Bytes f = Frame(FrameHeader{}, "", Bytes(5000 - 38));
    ASSERT_EQ(f.size(), 5000u);
    ASSERT_TRUE(codec.Decode(f));
    // One block of 5000 bytes needs more than twice 1024, so the buffer takes the needed size
    // itself.
    EXPECT_EQ(codec.SplitBufferLength(), 5000);
    const auto bodies = Drain(codec);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].size(), 4996u);

    // Small blocks grow it geometrically: at least doubling each time.
    TcpStreamCoDec slow;
    // The buffered total goes 1000, 2000, 3000, 4000, 5000, and the buffer 1024, 2048, 4096, 4096,
    // 8192. The step divides 5000 evenly, so no subspan runs past the end.
    for (std::size_t at = 0; at < f.size(); at += 1000) ASSERT_TRUE(slow.Decode(std::span(f).subspan(at, 1000)));
    EXPECT_EQ(slow.SplitBufferLength(), 8192);
    EXPECT_EQ(slow.QueuedCount(), 1u);
}

TEST(TcpStreamCoDecTest, MalformedLengthsAreProtocolErrors) {
    // Builds a frame whose announced length need not match the bytes that follow. The session
    // length sits at body offset 33, so it is written only when the body has at least 34 bytes.
    auto withLength = [](std::int32_t length, std::size_t bodyBytes, std::uint8_t sessionBytes) {
        Bytes f(4 + bodyBytes);
        BigEndian::StoreInt32(f.data(), length);
        if (bodyBytes > 33) f[4 + 33] = std::byte{sessionBytes};
        return f;
    };
    struct Case {
        const char* name;
        Bytes stream;
        const char* error;
    };
    // Zero, negative and oversized lengths come without any body, so they must be refused from the
    // length field alone. In the 36-byte body only 2 bytes follow the fixed 34, one short of the
    // announced session.
    const std::vector<Case> cases = {
        {"zero length", withLength(0, 0, 0), "below the header size"},
        {"negative length", withLength(-5, 0, 0), "below the header size"},
        {"length 33", withLength(33, 33, 0), "below the header size"},
        {"body shorter than its session id", withLength(36, 36, 3), "session id of 3 bytes"},
        {"above the maximum frame length", withLength(0x7FFFFFFF, 0, 0), "exceeds the maximum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TcpStreamCoDec codec;
        EXPECT_FALSE(codec.Decode(c.stream));
        EXPECT_NE(codec.Error().find(c.error), std::string::npos) << codec.Error();
        EXPECT_EQ(codec.QueuedCount(), 0u);
        // A failed codec stays failed and takes nothing more in.
        EXPECT_FALSE(codec.Decode(Frame(1)));
        EXPECT_EQ(codec.QueuedCount(), 0u);
    }
    // The limit is configurable and a frame exactly at it passes.
    TcpStreamCoDec small(100);
    // The limit applies to the bytes after the length field: 34 + 66 = 100 passes, while 67
    // content bytes make 101 and fail.
    const Bytes atLimit = Frame(FrameHeader{}, "", Bytes(100 - 34));
    EXPECT_TRUE(small.Decode(atLimit));
    EXPECT_FALSE(small.Decode(Frame(FrameHeader{}, "", Bytes(100 - 33))));
}

TEST(TcpStreamCoDecTest, DestroyingACodecReturnsEveryBufferItHolds) {
    BytesAllocator& pool = BytesAllocator::Shared();
    {
        TcpStreamCoDec warm;  // make sure the arrays exist before counting
        warm.Decode(Frame(1, Bytes(3000)));
        const Bytes partial = Frame(2);
        warm.Decode(std::span(partial).first(10));
    }
    // Both counts are taken after the warm codec is gone, and the codec below repeats the same
    // sizes, so any difference is a buffer that was not returned.
    const auto before = pool.FreeSlices().size();
    const auto allocated = BytesAllocator::AllocBytesNum();
    {
        TcpStreamCoDec codec;
        codec.Decode(Frame(1, Bytes(3000)));
        const Bytes partial = Frame(2);
        // Leaves the codec holding both kinds of data when it is destroyed: one queued body that
        // nobody fetched and 10 bytes of an unfinished frame.
        codec.Decode(std::span(partial).first(10));
        EXPECT_EQ(codec.QueuedCount(), 1u);
    }
    EXPECT_EQ(pool.FreeSlices().size(), before);
    EXPECT_EQ(BytesAllocator::AllocBytesNum(), allocated);
    EXPECT_EQ(pool.CheckInvariants(), "");
}

// Seeded random streams: valid frames cut at random points must come back
// whole and in order; arbitrary bytes must never read or write outside a
// chunk (ASan watches) and must either decode or fail cleanly.
TEST(TcpStreamCoDecFuzz, RandomStreamsNeverBreakTheCodec) {
    // The fixed seed repeats the same streams on each run, so a failing round can be reproduced.
    std::mt19937 rng(20261223);
    for (int round = 0; round < 300; ++round) {
        // Even rounds send 1 to 8 valid frames, odd rounds up to 4095 arbitrary bytes.
        const bool valid = round % 2 == 0;
        Bytes stream;
        std::vector<std::int32_t> ids;
        if (valid) {
            const int frames = static_cast<int>(rng() % 8) + 1;
            for (int i = 0; i < frames; ++i) {
                FrameHeader h;
                h.MsgID = static_cast<std::int32_t>(rng());
                Bytes content(rng() % 3000);
                for (auto& b : content) b = std::byte(rng() & 0xFF);
                const Bytes f = Frame(h, std::string(rng() % 40, 'k'), content);
                stream.insert(stream.end(), f.begin(), f.end());
                ids.push_back(h.MsgID);
            }
        } else {
            stream.resize(rng() % 4096);
            for (auto& b : stream) b = std::byte(rng() & 0xFF);
            // A zero first byte keeps the big-endian length between 0 and 16777215, so it is never
            // negative and more often gets past the limit check.
            if (!stream.empty() && rng() % 2 == 0) stream[0] = std::byte{0};  // plausible lengths too
        }
        // The largest valid frame here is 38 + 39 + 2999 = 3076 bytes, far below this 1 MiB limit,
        // so a failure in a valid round is never caused by size.
        TcpStreamCoDec codec(1 << 20);
        bool ok = true;
        for (std::size_t at = 0; at < stream.size() && ok;) {
            // Blocks are 1 to 1500 bytes, cut short at the end of the stream; the loop stops at
            // the first refused block.
            const std::size_t n = std::min<std::size_t>(stream.size() - at, rng() % 1500 + 1);
            ok = codec.Decode(std::span(stream).subspan(at, n));
            at += n;
        }
        std::vector<std::int32_t> got;
        for (const Bytes& body : Drain(codec)) {
            FrameLayout::Body parsed;
            ASSERT_TRUE(FrameLayout::Read(body, parsed));  // every delivered body fits the layout
            got.push_back(parsed.header.MsgID);
        }
        // Arbitrary bytes have no expected outcome beyond well-formed bodies, so only valid rounds
        // compare the ids and require success.
        if (valid) {
            ASSERT_TRUE(ok) << codec.Error();
            EXPECT_EQ(got, ids);
            EXPECT_EQ(codec.BufferedBytes(), 0);
        }
    }
    EXPECT_EQ(BytesAllocator::Shared().CheckInvariants(), "");
}
