// The one random generator of a run. All draws of a run go through it, in a fixed order,
// which is what makes a run repeatable from its seed.
#pragma once

#include <array>
#include <cstdint>
#include <random>

namespace fraymind {

/// The whole state of a run's generator: the Mersenne Twister's words and where in them the
/// next draw comes from. Restoring it makes the generator draw exactly what it would have.
struct RandomState {
    static constexpr std::size_t WordCount = std::mt19937::state_size; ///< 624
    /// The words in the engine's order.
    std::array<std::uint32_t, WordCount> Words{};
    /// Index of the word the next draw tempers, 0..WordCount; at WordCount the words are
    /// regenerated first.
    std::uint32_t Position = 0;

    friend bool operator==(const RandomState&, const RandomState&) = default;
};

class Random {
  public:
    explicit Random(std::uint32_t seed) : Engine(seed) {}
    virtual ~Random() = default;
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    /// One raw 32-bit draw. Virtual so that tests can script the draws.
    virtual std::uint32_t Next() { return static_cast<std::uint32_t>(Engine()); }

    /// A uniform integer from 0 to n - 1; 0 when n <= 0. Always exactly one draw, also when
    /// n <= 0, so that the sequence of later draws never depends on n.
    int Below(int n) {
        const std::uint64_t u = Next();
        if (n <= 0) return 0;
        return static_cast<int>((u * static_cast<std::uint64_t>(n)) >> 32);
    }

    /// A uniform real in [0, 1). One draw.
    double Real() { return static_cast<double>(Next()) / 4294967296.0; }

    /// The engine's state now. Scripted draws (an overridden Next) are not part of it.
    RandomState State() const;
    /// Puts the engine in state, which must have Position <= WordCount.
    void Restore(const RandomState& state);

  private:
    std::mt19937 Engine;
};

} // namespace fraymind
