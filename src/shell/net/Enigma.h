#pragma once
// A three-rotor byte scrambler. The rotor offsets follow a byte counter: the
// first turns with every byte, the second every 256, the third every 65536.
// Unscrambling needs its own instance started at the same position.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class Enigma {
public:
    using Table = std::array<std::uint8_t, 256>;

    explicit Enigma(std::int32_t initPos) : position(initPos) {}

    std::span<std::byte> Encrypt(std::span<std::byte> content);
    std::span<std::byte> Decrypt(std::span<std::byte> content);

    std::int32_t Position() const { return position; }

    // The rotors and their inverses, built and checked on first use.
    struct Rotors {
        Table firstRotator, firstInverseRotator;
        Table secondRotator, secondInverseRotator;
        Table thirdRotator, thirdInverseRotator;
    };
    static const Rotors& Tables();

private:
    std::int32_t position;
};
