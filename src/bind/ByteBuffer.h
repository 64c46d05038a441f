#pragma once
// Bytes that cross into Lua as a Lua string of exactly these bytes (embedded
// NULs kept), and come back from a Lua string the same way.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bindings {

struct ByteBuffer {
    std::string bytes;

    ByteBuffer() = default;
    explicit ByteBuffer(std::string b) : bytes(std::move(b)) {}
    ByteBuffer(const void* data, std::size_t size)
        : bytes(static_cast<const char*>(data), size) {}
    explicit ByteBuffer(std::span<const std::uint8_t> b)
        : bytes(reinterpret_cast<const char*>(b.data()), b.size()) {}

    std::size_t Size() const { return bytes.size(); }
    std::vector<std::uint8_t> ToVector() const { return {bytes.begin(), bytes.end()}; }
    bool operator==(const ByteBuffer&) const = default;
};

}  // namespace bindings
