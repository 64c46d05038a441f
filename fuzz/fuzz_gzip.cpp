// Gzip decompression against zlib. Whatever zlib makes of the input (members
// read one after another, as the decompresser promises), the decompresser
// must give the same bytes, or fail when zlib fails; an output over the
// limit must fail with the limit's message and one exactly at the limit must
// pass. The input is also compressed and must come back from both.
#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "shell/update/GZipCompresser.h"
#include "shell/update/GZipDecompresser.h"
#include "shell/update/GZipException.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kLimit = std::size_t{1} << 20;

struct ZlibResult {
    enum { Ok, Failed, OverLimit } outcome = Ok;
    Bytes out;
};

// The header CRC zlib checks and libdeflate skips: the harness sets it right
// in a copy so the two still compare on everything else. Returns false when
// the header is too short to hold one.
bool FixHeaderCrc(Bytes& member) {
    if (member.size() < 10 || !(member[3] & 0x02)) return false;
    std::size_t at = 10;
    if (member[3] & 0x04) {
        if (member.size() < at + 2) return false;
        at += 2 + (member[at] | member[at + 1] << 8);
    }
    for (int flag : {0x08, 0x10}) {
        if (!(member[3] & flag)) continue;
        while (at < member.size() && member[at] != 0) ++at;
        ++at;
    }
    if (member.size() < at + 2) return false;
    const auto crc = crc32(0, member.data(), static_cast<uInt>(at));
    member[at] = static_cast<std::uint8_t>(crc);
    member[at + 1] = static_cast<std::uint8_t>(crc >> 8);
    return true;
}

// One member from `in`: its output appended to `out`, the bytes it used, or
// nothing when zlib refuses it.
std::optional<std::size_t> Inflate(std::span<const std::uint8_t> in, Bytes& out, std::size_t limit, bool& over,
                                   std::string& message) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) fuzz::Fail("inflateInit2");
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    std::uint8_t buffer[1 << 15];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        r = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        if (out.size() > limit) {
            over = true;
            break;
        }
    }
    message = z.msg ? z.msg : "";
    const std::size_t used = in.size() - z.avail_in;
    inflateEnd(&z);
    if (over || r != Z_STREAM_END) return std::nullopt;
    return used;
}

ZlibResult Zlib(std::span<const std::uint8_t> in, std::size_t limit) {
    ZlibResult result;
    std::size_t at = 0;
    while (at < in.size()) {
        auto rest = in.subspan(at);
        if (rest[0] != 0x1f || (rest.size() > 1 && rest[1] != 0x8b)) return {ZlibResult::Failed, {}};
        bool over = false;
        std::string message;
        const std::size_t before = result.out.size();
        auto used = Inflate(rest, result.out, limit, over, message);
        if (!used && !over && message == "header crc mismatch") {
            Bytes fixed(rest.begin(), rest.end());
            result.out.resize(before);
            if (FixHeaderCrc(fixed)) used = Inflate(fixed, result.out, limit, over, message);
        }
        if (over) return {ZlibResult::OverLimit, {}};
        if (!used) return {ZlibResult::Failed, {}};
        at += *used;
    }
    return result;
}

enum class Outcome { Ok, Corrupt, OverLimit };

Outcome Ours(std::span<const std::uint8_t> in, std::size_t limit, Bytes& out) {
    try {
        out = GZipDecompresser{}.Decompress(in, limit);
        return Outcome::Ok;
    } catch (const GZipException& e) {
        return std::string(e.what()).find("exceed the limit") != std::string::npos ? Outcome::OverLimit
                                                                                   : Outcome::Corrupt;
    }
}

}  // namespace

CELLARS_FUZZ_TARGET(FuzzGzip) {
    const std::span<const std::uint8_t> input(data, size);
    const ZlibResult want = Zlib(input, kLimit);
    Bytes got;
    const Outcome outcome = Ours(input, kLimit, got);
    switch (want.outcome) {
        case ZlibResult::Ok:
            fuzz::Check(outcome == Outcome::Ok, "zlib decompresses this, the decompresser refuses it");
            fuzz::Check(got == want.out, "the output differs from zlib's");
            if (!want.out.empty()) {
                Bytes exact;
                fuzz::Check(Ours(input, want.out.size(), exact) == Outcome::Ok && exact == want.out,
                            "an output exactly at the limit was refused");
                fuzz::Check(Ours(input, want.out.size() - 1, exact) == Outcome::OverLimit,
                            "an output one byte over the limit was not refused as such");
            }
            break;
        case ZlibResult::Failed:
            fuzz::Check(outcome != Outcome::Ok, "the decompresser accepts what zlib refuses");
            break;
        case ZlibResult::OverLimit:
            // A stream may turn out corrupt before or after the limit is reached.
            fuzz::Check(outcome != Outcome::Ok, "an output over the limit was returned");
            break;
    }

    // Round trip of the input itself.
    const Bytes packed = GZipCompresser{}.Compress(input);
    Bytes back;
    fuzz::Check(Ours(packed, size, back) == Outcome::Ok && back == Bytes(input.begin(), input.end()),
                "compressed data does not decompress to the input");
    const ZlibResult z = Zlib(packed, size);
    fuzz::Check(z.outcome == ZlibResult::Ok && z.out == Bytes(input.begin(), input.end()),
                "zlib does not read the compressed data back");
    return 0;
}
