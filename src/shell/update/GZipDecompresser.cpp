/*
 * Decompresses whole gzip buffers with libdeflate, member after member, into one growing vector.
 * The form without a limit reads the stored one and passes it on; the form with a limit does the
 * work, and the asynchronous forms move the input into a job that calls that same form on a fresh
 * instance. For each member an output size is guessed and tried, and enlarged while the library
 * says it is too small, up to what the limit leaves. Malformed input and oversized output raise
 * GZipException, a failed allocation std::bad_alloc.
 */
#include "shell/update/GZipDecompresser.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "shell/jobs/ThreadManager.h"
#include "shell/update/GZipException.h"
#include "shell/update/LargeBuffer.h"

namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

constexpr std::size_t kMinMemberSize = 18;  // 10-byte header, empty deflate block, 8-byte trailer
// Deflate cannot expand by more than this, which bounds a size field's claim.
constexpr std::size_t kMaxRatio = 1032;

std::string At(std::size_t offset) { return " at byte " + std::to_string(offset); }

// The trailer's size field of the member ending the input (the output size
// modulo 2^32): exact for a single member, a first guess otherwise.
std::size_t SizeHint(std::span<const std::uint8_t> rest) {
    // Needs at least four bytes, which the caller's check against kMinMemberSize ensures. The
    // field is little-endian: 10 27 00 00 reads as 0x2710, or 10000.
    const std::uint8_t* t = rest.data() + rest.size() - 4;
    return std::size_t{t[0]} | std::size_t{t[1]} << 8 | std::size_t{t[2]} << 16 | std::size_t{t[3]} << 24;
}

}  // namespace

std::vector<std::uint8_t> GZipDecompresser::Decompress(std::span<const std::uint8_t> zippedData) const {
    return Decompress(zippedData, OutputLimit());
}

std::vector<std::uint8_t> GZipDecompresser::Decompress(std::span<const std::uint8_t> zippedData,
                                                       std::size_t outputLimit) const {
    std::vector<std::uint8_t> out;
    if (zippedData.empty()) return out;
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(libdeflate_alloc_decompressor());
    if (!d) throw std::bad_alloc();

    std::size_t offset = 0;
    while (offset < zippedData.size()) {
        auto rest = zippedData.subspan(offset);
        // The second byte is tested only if it is there, so a lone 0x1f is reported as truncated,
        // not as bad magic.
        if (rest[0] != 0x1f || (rest.size() > 1 && rest[1] != 0x8b))
            throw GZipException(offset == 0 ? "gzip: not gzip data (bad magic bytes)"
                                            : "gzip: data after the gzip member" + At(offset));
        if (rest.size() < kMinMemberSize) throw GZipException("gzip: truncated gzip member" + At(offset));
        if (rest[2] != 8) throw GZipException("gzip: unknown compression method " + std::to_string(rest[2]) + At(offset));

        const std::size_t base = out.size();
        // Cannot wrap: each guess is capped by the room left, so the output so far never exceeds
        // the limit.
        const std::size_t room = outputLimit - base;
        // The hint is only a claim: 1000 remaining bytes that claim 4 GB get a first buffer of at
        // most 1,032,000 bytes.
        std::size_t guess = std::min({SizeHint(rest), rest.size() * kMaxRatio, room});
        if (guess == 0) guess = std::min(rest.size() * 4, room);
        // Each retry decodes the member again from its first byte, as offset moves only on
        // success. The vector is then cut to what was produced, so the next member's output
        // follows directly.
        for (;;) {
            LargeBuffer::Reserve(out, base + guess);
            out.resize(base + guess);
            std::size_t used = 0, produced = 0;
            auto r = libdeflate_gzip_decompress_ex(d.get(), rest.data(), rest.size(), out.data() + base, guess, &used,
                                                   &produced);
            if (r == LIBDEFLATE_SUCCESS) {
                out.resize(base + produced);
                offset += used;
                break;
            }
            if (r != LIBDEFLATE_INSUFFICIENT_SPACE)
                throw GZipException("gzip: corrupt or truncated data (bad deflate stream, checksum or size)" +
                                    At(offset));
            if (guess >= room) {
                out = {};
                throw GZipException("gzip: the output would exceed the limit of " + std::to_string(outputLimit) +
                                    " bytes");
            }
            // Grows to at least 8192 bytes and then doubles: 100, 8192, 16384, until room caps it.
            // The test above ends the loop once a guess equal to room has failed.
            guess = std::min(std::max<std::size_t>(guess, 4096) * 2, room);
        }
    }
    return out;
}

std::shared_ptr<ThreadJob> GZipDecompresser::DecompressAsync(std::vector<std::uint8_t> zippedData) const {
    return DecompressAsync(ThreadManager::RequireRegistered("DecompressAsync"), std::move(zippedData));
}

std::shared_ptr<ThreadJob> GZipDecompresser::DecompressAsync(ThreadManager& threads,
                                                             std::vector<std::uint8_t> zippedData) const {
    // The limit is read now, on the caller's thread, so a later change does
    // not reach a job already submitted.
    return threads.SetJob([input = std::move(zippedData), limit = OutputLimit()] {
        return GZipDecompresser{}.Decompress(input, limit);
    });
}
