#include "shell/update/GZipBindings.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "bind/BinderRegistry.h"
#include "bind/ByteBuffer.h"
#include "bind/Class.h"
#include "shell/app/Singleton.h"
#include "shell/jobs/ThreadJob.h"
#include "shell/update/GZipCompresser.h"
#include "shell/update/GZipDecompresser.h"

namespace {

using bindings::ByteBuffer;

std::span<const std::uint8_t> View(const ByteBuffer& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.bytes.data()), b.bytes.size()};
}

ByteBuffer Bytes(const std::vector<std::uint8_t>& v) { return ByteBuffer(std::span<const std::uint8_t>(v)); }

// A script's byte count as a limit. Anything at or beyond the largest size
// means no practical limit and clamps to it; fractions round down. NaN,
// infinities and negative counts are refused, leaving the limit as it was:
// converted blindly they come out as 0 (every later decompression fails) or
// as a wild value.
std::size_t OutputLimitFrom(double bytes) {
    if (!std::isfinite(bytes) || bytes < 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.14g", bytes);  // as Lua prints numbers
        throw std::invalid_argument(std::string("OutputLimit must be a finite number of bytes, 0 or more (got ") +
                                    text + ")");
    }
    constexpr auto end = static_cast<double>(std::numeric_limits<std::size_t>::max() / 2 + 1) * 2;
    if (bytes >= end) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(bytes);
}

}  // namespace

// Bytes cross as Lua strings (or host byte arrays); the async forms' jobs
// hand their result to scripts as a Lua string too. Scripts share the
// process-wide instances: GZipCompresser.New() returns that one.
void AddGZipBinders(bindings::BinderRegistry& reg) {
    reg.Add("gzip", [](lua_State* L) {
        bindings::Class<GZipCompresser>(L, "GZipCompresser")
            .Factory([] { return &Singleton<GZipCompresser>::Instance(); })
            .StaticProperty("Instance", [] { return &Singleton<GZipCompresser>::Instance(); })
            .Method("Compress", [](const GZipCompresser& c, const ByteBuffer& data) { return Bytes(c.Compress(View(data))); })
            .Method("CompressAsync", [](const GZipCompresser& c, const ByteBuffer& data) { return c.CompressAsync(data.ToVector()); });
        bindings::Class<GZipDecompresser>(L, "GZipDecompresser")
            .Factory([] { return &Singleton<GZipDecompresser>::Instance(); })
            .StaticProperty("Instance", [] { return &Singleton<GZipDecompresser>::Instance(); })
            .Method("Decompress", [](const GZipDecompresser& d, const ByteBuffer& data) { return Bytes(d.Decompress(View(data))); })
            .Method("DecompressAsync",
                    [](const GZipDecompresser& d, const ByteBuffer& data) { return d.DecompressAsync(data.ToVector()); })
            .Property("OutputLimit", [](const GZipDecompresser& d) { return static_cast<double>(d.OutputLimit()); },
                      [](GZipDecompresser& d, double bytes) { d.SetOutputLimit(OutputLimitFrom(bytes)); });
    });
}
