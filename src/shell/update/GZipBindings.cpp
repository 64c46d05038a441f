#include "shell/update/GZipBindings.h"

#include <cstdint>
#include <memory>
#include <span>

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
                      [](GZipDecompresser& d, double bytes) {
                          d.SetOutputLimit(bytes <= 0 ? 0 : static_cast<std::size_t>(bytes));
                      });
    });
}
