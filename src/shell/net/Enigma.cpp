/*
 * Scrambles and unscrambles bytes in place by passing each one through three fixed 256-entry
 * permutations, shifted by offsets taken from a running position. Tables() supplies the
 * permutations with their inverses, Encrypt applies them in order and Decrypt undoes them in
 * reverse. Both advance the instance's position by one per byte, so bytes must be fed in stream
 * order, though how they are split into calls does not matter.
 */
#include "shell/net/Enigma.h"

#include <stdexcept>

namespace {

// Each rotor is a Fisher-Yates shuffle of 0..255 driven by a fixed
// xorshift seed, so the tables are the same constant data on every build.
constexpr Enigma::Table MakeRotor(std::uint64_t seed) {
    Enigma::Table table{};
    for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    std::uint64_t s = seed;
    // Walks down from 255, swapping each entry with one at or below it; s % (i + 1) keeps j within
    // 0..i.
    for (int i = 255; i > 0; --i) {
        // Zero would stay zero through these three shifts, so the seed must not be zero.
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        const auto j = static_cast<std::size_t>(s % static_cast<std::uint64_t>(i + 1));
        const auto k = static_cast<std::size_t>(i);
        const std::uint8_t t = table[k];
        table[k] = table[j];
        table[j] = t;
    }
    return table;
}

constexpr bool IsPermutation(const Enigma::Table& table) {
    bool seen[256] = {};
    for (std::uint8_t v : table) {
        if (seen[v]) return false;
        seen[v] = true;
    }
    return true;
}

constexpr Enigma::Table kFirst = MakeRotor(0x3C6EF372FE94F82Bull);
constexpr Enigma::Table kSecond = MakeRotor(0xA54FF53A5F1D36F1ull);
constexpr Enigma::Table kThird = MakeRotor(0x510E527FADE682D1ull);
static_assert(IsPermutation(kFirst) && IsPermutation(kSecond) && IsPermutation(kThird));

Enigma::Table Invert(const Enigma::Table& rotor) {
    Enigma::Table inverse{};
    for (int v = 0; v < 256; ++v) inverse[rotor[static_cast<std::size_t>(v)]] = static_cast<std::uint8_t>(v);
    // A duplicate value in the rotor would overwrite one inverse entry and leave another at 0, so
    // both directions are checked.
    for (int v = 0; v < 256; ++v) {
        const auto u = static_cast<std::uint8_t>(v);
        if (rotor[inverse[u]] != u || inverse[rotor[u]] != u) {
            throw std::logic_error("Enigma: a rotor table is not invertible");
        }
    }
    return inverse;
}

std::uint8_t Low8(std::int32_t value) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFF); }

}  // namespace

const Enigma::Rotors& Enigma::Tables() {
    static const Rotors rotors{kFirst, Invert(kFirst), kSecond, Invert(kSecond), kThird, Invert(kThird)};
    return rotors;
}

std::span<std::byte> Enigma::Encrypt(std::span<std::byte> content) {
    const Rotors& r = Tables();
    for (std::byte& b : content) {
        const std::int32_t p = position;
        // At position 258 the three offsets are 2, 1 and 0. The cast to 8 bits wraps each sum,
        // which keeps the index inside the table.
        const std::uint8_t x = r.firstRotator[static_cast<std::uint8_t>(std::to_integer<unsigned>(b) + Low8(p))];
        const std::uint8_t y = r.secondRotator[static_cast<std::uint8_t>(x + Low8(p >> 8))];
        b = std::byte{r.thirdRotator[static_cast<std::uint8_t>(y + Low8(p >> 16))]};
        // Adding as unsigned lets the largest position wrap to the smallest; signed overflow would
        // be undefined.
        position = static_cast<std::int32_t>(static_cast<std::uint32_t>(position) + 1u);
    }
    return content;
}

std::span<std::byte> Enigma::Decrypt(std::span<std::byte> content) {
    const Rotors& r = Tables();
    for (std::byte& c : content) {
        const std::int32_t p = position;
        // The third rotor is undone first, and each offset is subtracted after its lookup because
        // Encrypt added it before.
        const std::uint8_t y = r.thirdInverseRotator[std::to_integer<std::uint8_t>(c)];
        const std::uint8_t x = r.secondInverseRotator[static_cast<std::uint8_t>(y - Low8(p >> 16))];
        c = std::byte{static_cast<std::uint8_t>(r.firstInverseRotator[static_cast<std::uint8_t>(x - Low8(p >> 8))] - Low8(p))};
        position = static_cast<std::int32_t>(static_cast<std::uint32_t>(position) + 1u);
    }
    return content;
}
