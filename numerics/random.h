// The one random generator of a world. All draws of a run go through it, in a fixed
// order, which is what makes a run repeatable from its seed.
#pragma once

#include <cstdint>
#include <random>

class TRandom {
  public:
    explicit TRandom(std::uint32_t seed) : Engine(seed) {}
    virtual ~TRandom() = default;
    TRandom(const TRandom&) = delete;
    TRandom& operator=(const TRandom&) = delete;

    /// One raw 32-bit draw. Virtual so that tests can script the draws.
    virtual std::uint32_t Next() { return static_cast<std::uint32_t>(Engine()); }

    /// A uniform integer from 0 to n - 1; 0 when n <= 0. Always exactly one draw, also
    /// when n <= 0, so that the sequence of later draws never depends on n.
    int Random(int n) {
        const std::uint64_t u = Next();
        if (n <= 0) return 0;
        return static_cast<int>((u * static_cast<std::uint64_t>(n)) >> 32);
    }

    /// A uniform real in [0, 1). One draw.
    double Real() { return static_cast<double>(Next()) / 4294967296.0; }

  private:
    std::mt19937 Engine;
};
