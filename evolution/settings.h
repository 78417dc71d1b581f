// The rules of evolution: how large a population is, how long a generation lasts and how the
// next generation is bred from the best of the last.
#pragma once

namespace fraymind {

struct EvolutionSettings {
    /// Bots in a population after every generation change, Survivors + 1..1000.
    int PopulationSize = 20;
    /// Best-ranked bots that survive a generation change unchanged, 2..PopulationSize - 1.
    int Survivors = 6;
    /// Steps after which a generation ends, tested at the end of each frame, 1..
    int GenerationSteps = 15000;
    /// Crossings of each pair of neighbouring survivors, at least 1. Survivors - 1 pairs
    /// breed, and children are drawn from all crossings but the last.
    int CrossingsPerPair = 9;
    /// A child's weight is its crossing's weight + MutationAmplitude * (r - 0.5), r in [0, 1).
    double MutationAmplitude = 2.6;
    /// The score with which survivors start the next generation, ahead of the children's 0.
    float SurvivorStartScore = 1.0f;

    friend bool operator==(const EvolutionSettings&, const EvolutionSettings&) = default;
};

} // namespace fraymind
