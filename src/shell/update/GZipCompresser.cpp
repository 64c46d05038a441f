#include "shell/update/GZipCompresser.h"

#include <libdeflate.h>

#include <new>
#include <stdexcept>
#include <utility>

#include "shell/jobs/ThreadManager.h"

namespace {

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

std::vector<std::uint8_t> GZipCompresser::Compress(std::span<const std::uint8_t> data) const {
    std::unique_ptr<libdeflate_compressor, CompressorFree> c(libdeflate_alloc_compressor(kDefaultLevel));
    if (!c) throw std::bad_alloc();
    std::vector<std::uint8_t> out(libdeflate_gzip_compress_bound(c.get(), data.size()));
    std::size_t n = libdeflate_gzip_compress(c.get(), data.data(), data.size(), out.data(), out.size());
    if (n == 0) throw std::logic_error("GZipCompresser: output larger than its bound");  // cannot happen
    out.resize(n);
    out.shrink_to_fit();
    return out;
}

std::shared_ptr<ThreadJob> GZipCompresser::CompressAsync(std::vector<std::uint8_t> data) const {
    return CompressAsync(ThreadManager::RequireRegistered("CompressAsync"), std::move(data));
}

std::shared_ptr<ThreadJob> GZipCompresser::CompressAsync(ThreadManager& threads, std::vector<std::uint8_t> data) const {
    // No instance is captured: the work outlives nothing it does not own.
    return threads.SetJob([input = std::move(data)] { return GZipCompresser{}.Compress(input); });
}
