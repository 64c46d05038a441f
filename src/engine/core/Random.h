#pragma once
// The engine's random numbers for one world (World::Service<Random>()):
// integers in [min, max), floats in [min, max]. Seeded from the device unless
// a seed is given, so tests can repeat a sequence.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    Random();
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    void Seed(std::uint64_t seed) { engine_.seed(seed); }
    // min when max <= min, as an empty range has nothing else to give.
    int Range(int min, int max);
    // Either bound may be the larger; both are reachable.
    float Range(float min, float max);

private:
    std::mt19937_64 engine_;
};

}  // namespace engine
