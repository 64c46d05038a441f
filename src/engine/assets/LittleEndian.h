#pragma once
// Fixed-width little-endian integers in byte buffers (the bundle format).
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

class LittleEndian {
public:
    template <class T>
    static void Append(std::vector<std::uint8_t>& out, T value) {
        for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    template <class T>
    static void Store(std::span<std::uint8_t> at, T value) {
        for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // Caller checks that `at` holds sizeof(T) bytes.
    template <class T>
    static T Load(std::span<const std::uint8_t> at) {
        T v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | (static_cast<T>(at[i]) << (8 * i)));
        return v;
    }
};

}  // namespace engine
