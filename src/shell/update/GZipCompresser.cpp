#include "shell/update/GZipCompresser.h"

#include <libdeflate.h>

#include <new>
#include <stdexcept>
#include <utility>

#include "shell/jobs/ThreadManager.h"
#include "shell/update/LargeBuffer.h"

namespace {

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

std::vector<std::uint8_t> GZipCompresser::Compress(std::span<const std::uint8_t> data) const {
    std::unique_ptr<libdeflate_compressor, CompressorFree> c(libdeflate_alloc_compressor(kDefaultLevel));
    if (!c) throw std::bad_alloc();
    // Compressed into room for the worst case, then copied into a buffer of
    // its exact size, so the caller does not keep the bound's slack.
    std::vector<std::uint8_t> room;
    LargeBuffer::Reserve(room, libdeflate_gzip_compress_bound(c.get(), data.size()));
    room.resize(room.capacity());
    std::size_t n = libdeflate_gzip_compress(c.get(), data.data(), data.size(), room.data(), room.size());
    if (n == 0) throw std::logic_error("GZipCompresser: output larger than its bound");  // cannot happen
    std::vector<std::uint8_t> out;
    LargeBuffer::Reserve(out, n);
    out.assign(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

std::shared_ptr<ThreadJob> GZipCompresser::CompressAsync(std::vector<std::uint8_t> data) const {
    return CompressAsync(ThreadManager::RequireRegistered("CompressAsync"), std::move(data));
}

std::shared_ptr<ThreadJob> GZipCompresser::CompressAsync(ThreadManager& threads, std::vector<std::uint8_t> data) const {
    // No instance is captured: the work outlives nothing it does not own.
    return threads.SetJob([input = std::move(data)] { return GZipCompresser{}.Compress(input); });
}
