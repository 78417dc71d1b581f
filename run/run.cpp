#include "run/run.h"

#include "evolution/generation.h"
#include "numerics/vector_state.h"

#include <algorithm>
#include <cassert>

namespace fraymind {

Run::Run(const RunSettings& settings, std::uint32_t seed)
    : Run(settings, std::make_unique<Random>(seed)) {}

Run::Run(const RunSettings& settings, std::unique_ptr<Random> rng)
    : Rules(settings), Sim(settings.World, settings.Evolution.Survivors, std::move(rng)) {
    Sim.SetArenaSize(settings.Arena.Width, settings.Arena.Height);
}

void Run::AddListener(RunListener& listener) {
    Listeners.push_back(&listener);
}

void Run::RemoveListener(RunListener& listener) {
    std::erase(Listeners, &listener);
}

template <typename Event> void Run::Tell(Event event) {
    for (RunListener* listener : Listeners)
        event(*listener);
}

void Run::Start() {
    Sim.Bots.clear();
    Sim.NextBotId = 0;
    Generations = 0;
    Records.clear();
    for (int i = 0; i < Rules.Evolution.PopulationSize; ++i)
        Sim.AddBot();
    BeginGeneration();
}

void Run::Load(const Population& population) {
    assert(population.Settings.World.Network.SameShape(Rules.World.Network));
    [[maybe_unused]] const int weightCount = Rules.World.Network.WeightCount();
    Sim.Bots.clear();
    for (const BotGenome& genome : population.Bots) {
        auto bot = std::make_unique<Bot>(Sim, genome.Id);
        assert(static_cast<int>(genome.Weights.size()) == weightCount);
        bot->Brain.LoadWeights(genome.Weights);
        // The constructor's Reset has cleared the mark; the file's marks go on top of it.
        bot->CrossoverCut = genome.CrossoverCut;
        bot->Survivor = genome.Survivor;
        Sim.Bots.push_back(std::move(bot));
    }
    Generations = population.Generation;
    Sim.NextBotId = population.NextBotId;
    Records = population.History;
    BeginGeneration();
}

Population Run::CapturePopulation() const {
    Population population;
    population.Generation = Generations;
    population.NextBotId = Sim.NextBotId;
    for (const auto& bot : Sim.Bots) {
        BotGenome genome;
        genome.Id = bot->Id;
        genome.Survivor = bot->Survivor;
        genome.CrossoverCut = bot->CrossoverCut;
        const std::span<const double> weights = bot->Brain.Weights();
        genome.Weights.assign(weights.begin(), weights.end());
        population.Bots.push_back(std::move(genome));
    }
    population.Settings = Rules;
    const std::size_t first = Records.size() - std::min(Records.size(), MaxHistoryRecords);
    population.History.assign(Records.begin() + static_cast<std::ptrdiff_t>(first), Records.end());
    return population;
}

void Run::SetArenaSize(int width, int height) {
    Rules.Arena.Width = width;
    Rules.Arena.Height = height;
    Sim.SetArenaSize(width, height);
}

void Run::ResetBots() {
    fraymind::ResetBots(Sim);
}

int Run::AdvanceFrame(int speed, std::int64_t maxSteps, const std::atomic<bool>* stop) {
    const int steps = StepsPerFrame(speed);
    // Whatever ran since the last frame (a window's drawing, above all) may have left the
    // processor's vector state dirty.
    ClearVectorUpperState();
    for (int i = 0; i < steps; ++i) {
        if (maxSteps >= 0 && i >= maxSteps) return i;
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return i;
        Sim.Step();
        if (Sim.Rankings != RankingsTold) {
            RankingsTold = Sim.Rankings;
            Tell([this](RunListener& l) { l.RankingChanged(*this); });
        }
        Tell([this](RunListener& l) { l.StepDone(*this); });
    }
    Tell([this](RunListener& l) { l.FrameDone(*this); });
    if (Sim.StepsInGeneration >= Rules.Evolution.GenerationSteps) ChangeGeneration();
    return steps;
}

void Run::BeginGeneration() {
    Sim.BeginGeneration();
    RankingsTold = Sim.Rankings;
    Tell([this](RunListener& l) { l.GenerationStarted(*this); });
    Tell([this](RunListener& l) { l.RankingChanged(*this); });
}

void Run::ChangeGeneration() {
    Records.push_back(RecordGeneration());
    Tell([this](RunListener& l) { l.GenerationFinished(*this, Records.back()); });
    // The survivors are the first bots in the order of the last ranking, which ran at the
    // last hit or when the generation began: the change does not rank again.
    ReplacePopulation(Sim, Rules.Evolution);
    Generations = Generations + 1;
    BeginGeneration();
}

GenerationRecord Run::RecordGeneration() const {
    GenerationRecord record;
    record.Generation = Generations + 1;
    record.Steps = Sim.StepsInGeneration;
    record.Hits = Sim.Hits;
    record.Respawns = Sim.Respawns;
    if (Sim.Bots.empty()) return record;
    const std::size_t survivors =
        std::min(static_cast<std::size_t>(Rules.Evolution.Survivors), Sim.Bots.size());
    double best = Sim.Bots.front()->Score;
    double sum = 0;
    double survivorSum = 0;
    for (std::size_t i = 0; i < Sim.Bots.size(); ++i) {
        const double score = Sim.Bots[i]->Score;
        best = std::max(best, score);
        sum += score;
        if (i < survivors) survivorSum += score;
    }
    record.BestScore = best;
    record.MeanScore = sum / static_cast<double>(Sim.Bots.size());
    record.SurvivorMeanScore = survivorSum / static_cast<double>(survivors);
    return record;
}

} // namespace fraymind
