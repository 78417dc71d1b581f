#include "evolution/generation.h"

#include "numerics/random.h"
#include "sim/uBot.h"
#include "sim/world.h"

#include <algorithm>
#include <cassert>

namespace {
TGenerationRecord RecordGeneration(const TWorld& world) {
    TGenerationRecord record;
    record.Generation = world.Generation + 1;
    record.Steps = world.RoundTicks;
    record.Hits = world.Hits;
    record.Respawns = world.Respawns;
    if (world.Bots.empty()) return record;
    double best = world.Bots.front()->Score;
    double sum = 0;
    double topSum = 0;
    for (std::size_t i = 0; i < world.Bots.size(); ++i) {
        const double score = world.Bots[i]->Score;
        best = std::max(best, score);
        sum += score;
        if (i < SurvivorCount) topSum += score;
    }
    record.BestScore = best;
    record.MeanScore = sum / static_cast<double>(world.Bots.size());
    record.Top6MeanScore =
        topSum / static_cast<double>(std::min<std::size_t>(SurvivorCount, world.Bots.size()));
    return record;
}
} // namespace

void NextGeneration(TWorld& world) {
    assert(world.Bots.size() >= SurvivorCount);
    world.History.push_back(RecordGeneration(world));
    world.Observer().SetTimerEnabled(false);

    std::vector<std::unique_ptr<TBot>> working = std::move(world.Bots);
    world.Bots.clear();
    std::vector<TBot*> parents;
    for (int i = 0; i < SurvivorCount; ++i) {
        parents.push_back(working[i].get());
        world.Bots.push_back(std::move(working[i]));
    }
    // From the last one backwards; each unlinks itself from the survivors as it goes.
    for (std::size_t i = working.size(); i-- > SurvivorCount;)
        working[i].reset();
    working.clear();

    std::vector<TCrossing> crossings = BreedPairs(parents, world.Rng());
    while (static_cast<int>(world.Bots.size()) < TWorld::PopulationSize)
        world.Bots.push_back(MakeChild(world, crossings));
    parents.clear();
    ClearList(crossings);

    world.Generation = world.Generation + 1;
    ResetBots(world);
    for (int i = 0; i < SurvivorCount; ++i) {
        world.Bots[i]->Elite = true;
        world.Bots[i]->Score = 1.0f;
    }
    world.StartRound();
    world.Observer().SetTimerEnabled(true);
}

std::vector<TCrossing> BreedPairs(const std::vector<TBot*>& parents, TRandom& rng) {
    assert(parents.size() >= SurvivorCount);
    std::vector<TCrossing> crossings;
    crossings.reserve((SurvivorCount - 1) * CrossingsPerPair);
    for (int p = 0; p < SurvivorCount - 1; ++p)
        for (int k = 0; k < CrossingsPerPair; ++k)
            crossings.push_back(Crossover(*parents[p], *parents[p + 1], rng));
    return crossings;
}

TCrossing Crossover(const TBot& a, const TBot& b, TRandom& rng) {
    const FNumArray wa = a.Brain->CollectWeights();
    const FNumArray wb = b.Brain->CollectWeights();
    const int n = a.Brain->WeightCount();
    TCrossing crossing;
    crossing.CrossPoint = PickCrossPoint(*a.Brain, rng);
    crossing.Weights.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        crossing.Weights[i] = i < crossing.CrossPoint ? wa[i] : wb[i];
    return crossing;
}

int PickCrossPoint(const TNeuralNet& net, TRandom& rng) {
    const int layer = rng.Random(static_cast<int>(net.Layers.size()));
    const int neuronCount = net.Layers[layer].NeuronCount;
    const int j = layer == 0 ? 1 + rng.Random(neuronCount - 1) : rng.Random(neuronCount);
    int cut = 0;
    for (int l = 0; l < layer; ++l)
        for (const TNeuron& neuron : net.Layers[l].Neurons)
            cut += neuron.InputCount;
    for (int k = 0; k < j; ++k)
        cut += net.Layers[layer].Neurons[k].InputCount;
    return cut;
}

std::unique_ptr<TBot> MakeChild(TWorld& world, const std::vector<TCrossing>& crossings) {
    assert(crossings.size() >= 2);
    const int k = world.Rng().Random(static_cast<int>(crossings.size()) - 1);
    auto child = std::make_unique<TBot>(world, world.NextBotId);
    const FNumArray weights = Mutate(crossings[k], world.Rng());
    child->Brain->LoadWeights(weights);
    child->CrossPoint = crossings[k].CrossPoint;
    world.NextBotId = world.NextBotId + 1;
    return child;
}

FNumArray Mutate(const TCrossing& crossing, TRandom& rng) {
    FNumArray result(crossing.Weights.size());
    for (std::size_t i = 0; i < crossing.Weights.size(); ++i) {
        const double r = rng.Real();
        const float s = static_cast<float>(r - 0.5);
        result[i] = crossing.Weights[i] + MutationSpread * double(s);
    }
    return result;
}

void ResetBots(TWorld& world) {
    for (const auto& bot : world.Bots)
        bot->Reset();
}

bool IsValidCrossPoint(int cut) {
    static constexpr int Cuts[] = {3, 6, 9, 12, 15, 18, 21, 24, 33};
    return std::find(std::begin(Cuts), std::end(Cuts), cut) != std::end(Cuts);
}
