#include "engine/net/DownloadHandlerBuffer.h"

#include <algorithm>

namespace engine {

namespace {
// A length announced by the server is only a hint; do not let it reserve gigabytes.
constexpr std::uint64_t kMaxReserve = 64 * 1024 * 1024;
}  // namespace

void DownloadHandlerBuffer::ReceiveContentLength(std::uint64_t contentLength) {
    text_.reserve(static_cast<std::size_t>(std::min(contentLength, kMaxReserve)));
}

bool DownloadHandlerBuffer::ReceiveData(std::span<const std::uint8_t> data) {
    text_.append(reinterpret_cast<const char*>(data.data()), data.size());
    return true;
}

}  // namespace engine
