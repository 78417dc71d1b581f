// The generation change: the six best survive, 45 crossings of neighbouring survivors are
// bred, and mutated children drawn from them refill the population.
#pragma once

#include "numerics/uANN.h"

#include <memory>
#include <vector>

class TBot;
class TNeuralNet;
class TRandom;
class TWorld;

/// One crossover result.
struct TCrossing {
    /// The crossed weights in flat order, 42 of them.
    FNumArray Weights;
    /// Weight i came from the first parent when i < CrossPoint, else from the second.
    int CrossPoint = 0;
};

constexpr int SurvivorCount = 6;
constexpr int CrossingsPerPair = 9;
constexpr double MutationSpread = 2.6;

/// Replaces the population of world: survivors, children, Reset, StartRound.
void NextGeneration(TWorld& world);
/// 45 crossings: nine of each neighbouring pair (0,1) .. (4,5), the better-ranked parent first.
std::vector<TCrossing> BreedPairs(const std::vector<TBot*>& parents, TRandom& rng);
TCrossing Crossover(const TBot& a, const TBot& b, TRandom& rng);
/// A cut at a neuron boundary: never 0, never past the last neuron's start.
int PickCrossPoint(const TNeuralNet& net, TRandom& rng);
/// A new bot with id NextBotId, loaded with a mutated copy of one of the crossings
/// (never the last one).
std::unique_ptr<TBot> MakeChild(TWorld& world, const std::vector<TCrossing>& crossings);
/// Every weight plus 2.6 * (r - 0.5), r uniform in [0, 1); the crossing is left as it is.
FNumArray Mutate(const TCrossing& crossing, TRandom& rng);
/// Reset on every bot of the world, in list order.
void ResetBots(TWorld& world);
/// Releases every item (first to last) and empties the list.
template <typename T> void ClearList(std::vector<T>& list) {
    for (auto& item : list)
        item = T{};
    list.clear();
}

/// Whether cut is a value that PickCrossPoint can return for a 2-8-2 network.
bool IsValidCrossPoint(int cut);
