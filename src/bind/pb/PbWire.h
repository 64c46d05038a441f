#pragma once
// Protocol buffer wire primitives: varints, zigzag, little-endian fixed
// widths. Readers throw PbError on input that ends early.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace bindings::pb {

// Deepest message nesting taken either way: deeper bytes are hostile, a
// deeper table most likely contains itself.
inline constexpr int kMaxNesting = 100;

// A malformed message, a wrong value type or an unknown type: becomes a Lua
// error with this text.
class PbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline void PutVarint(std::string& out, std::uint64_t v) {
    char buf[10];
    int n = 0;
    while (v >= 0x80) {
        buf[n++] = static_cast<char>(v | 0x80);
        v >>= 7;
    }
    buf[n++] = static_cast<char>(v);
    out.append(buf, static_cast<std::size_t>(n));
}

inline int VarintSize(std::uint64_t v) {
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

inline void PutFixed32(std::string& out, std::uint32_t v) {
    char buf[4];
    for (int i = 0; i < 4; ++i) buf[i] = static_cast<char>(v >> (8 * i));
    out.append(buf, 4);
}

inline void PutFixed64(std::string& out, std::uint64_t v) {
    char buf[8];
    for (int i = 0; i < 8; ++i) buf[i] = static_cast<char>(v >> (8 * i));
    out.append(buf, 8);
}

inline std::uint64_t ZigZag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
inline std::int64_t UnZigZag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// A cursor over the bytes of one message (or one length-delimited part).
struct PbReader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    const std::uint8_t* start;  // of the whole input, for offsets in errors

    [[noreturn]] void Fail(const char* what) const {
        throw PbError(std::string(what) + " at byte " + std::to_string(p - start));
    }
    bool AtEnd() const { return p >= end; }

    std::uint64_t Varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p >= end) Fail("truncated varint");
            std::uint8_t b = *p++;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) return v;
        }
        Fail("varint longer than 10 bytes");
    }
    std::uint32_t Fixed32() {
        if (end - p < 4) Fail("truncated fixed32");
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
        p += 4;
        return v;
    }
    std::uint64_t Fixed64() {
        if (end - p < 8) Fail("truncated fixed64");
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
        p += 8;
        return v;
    }
    // The next length-delimited part, as a reader of its own; advances past it.
    PbReader Part() {
        std::uint64_t n = Varint();
        if (n > static_cast<std::uint64_t>(end - p)) Fail("length past the end of the input");
        PbReader part{p, p + n, start};
        p += n;
        return part;
    }
};

}  // namespace bindings::pb
