/*
 * Converts integers and floats to and from big-endian bytes by shifting, so neither the host's
 * byte order nor the alignment of the pointer matters.
 */
#pragma once
// Big-endian (network order) reads and writes of fixed-size values at a raw
// position. Callers check bounds; these only move bytes.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace BigEndian {

template <class T>
T Load(const std::byte* at) {
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    U value = 0;
    // Earlier bytes move up by eight each round: 01 02 gives 0x01, then 0x0102, which is 258.
    for (std::size_t i = 0; i < sizeof(T); ++i) value = static_cast<U>((value << 8) | std::to_integer<U>(at[i]));
    return static_cast<T>(value);
}

template <class T>
void Store(std::byte* at, T value) {
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    auto bits = static_cast<U>(value);
    for (std::size_t i = sizeof(T); i-- > 0;) {
        at[i] = static_cast<std::byte>(bits & 0xFF);
        // A one-byte value is finished after its single store.
        if constexpr (sizeof(T) > 1) bits = static_cast<U>(bits >> 8);
    }
}

inline std::int32_t LoadInt32(const std::byte* at) { return Load<std::int32_t>(at); }
inline void StoreInt32(std::byte* at, std::int32_t value) { Store(at, value); }

// Floats travel as their 32-bit pattern: 3F 80 00 00 loads as 1.0f.
inline float LoadFloat(const std::byte* at) { return std::bit_cast<float>(Load<std::uint32_t>(at)); }
inline void StoreFloat(std::byte* at, float value) { Store(at, std::bit_cast<std::uint32_t>(value)); }

}  // namespace BigEndian
