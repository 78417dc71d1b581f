// The cost of the simulation against its floor, the networks alone. Every figure is also
// given as bot-steps per second: one bot thinking once, or one network evaluated once.
#include "numerics/random.h"
#include "numerics/uANN.h"
#include "sim/world.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t Seed = 7;
constexpr int ArenaWidth = 796;
constexpr int ArenaHeight = 695;
constexpr int Bots = TWorld::PopulationSize;
// At slider position 10 a frame runs 100 steps, so a generation is exactly 15,000 steps.
constexpr int GenerationSpeed = 10;
// Far enough into a generation that every bot has a target and bullets fly.
constexpr int WarmUpSteps = 400;

void SetBotSteps(benchmark::State& state, std::int64_t botSteps) {
    state.counters["bot_steps"] =
        benchmark::Counter(static_cast<double>(botSteps), benchmark::Counter::kIsRate);
}

/// One SimulationStep of 20 bots in the middle of a generation.
void BM_SimulationStep(benchmark::State& state) {
    TWorld world(Seed);
    world.SetArenaSize(ArenaWidth, ArenaHeight);
    world.StartRun();
    for (int i = 0; i < WarmUpSteps; ++i) {
        world.SimulationStep();
        world.RoundTicks = world.RoundTicks + 1;
    }
    std::int64_t steps = 0;
    for (auto _ : state) {
        world.SimulationStep();
        ++steps;
    }
    benchmark::DoNotOptimize(world.Bots.front()->Pos);
    SetBotSteps(state, steps * Bots);
}
BENCHMARK(BM_SimulationStep);

/// One whole generation: the start command, 15,000 steps of 20 bots in frames, and the
/// generation change.
void BM_Generation(benchmark::State& state) {
    std::int64_t steps = 0;
    for (auto _ : state) {
        TWorld world(Seed);
        world.SetArenaSize(ArenaWidth, ArenaHeight);
        world.StartRun();
        while (world.Generation == 0)
            steps += world.AdvanceFrame(GenerationSpeed);
        benchmark::DoNotOptimize(world.Bots.front()->Score);
    }
    SetBotSteps(state, steps * Bots);
}
BENCHMARK(BM_Generation)->Unit(benchmark::kMillisecond);

/// The floor of a generation: 20 networks evaluated 15,000 times each, with the Evaluate
/// the bots use and nothing else. The inputs run through a table of bearing and distance
/// values like those the bots feed in, so that no pass can be folded into another.
void BM_GenerationFloor(benchmark::State& state) {
    TRandom rng(Seed);
    std::vector<std::unique_ptr<TNeuralNet>> nets;
    for (int i = 0; i < Bots; ++i)
        nets.push_back(std::make_unique<TNeuralNet>(rng));
    std::array<double, 2 * 1024> inputs{};
    for (double& x : inputs)
        x = rng.Real() * 2.0 - 1.0;

    std::int64_t evaluations = 0;
    for (auto _ : state) {
        std::size_t k = 0;
        for (int step = 0; step < TWorld::GenerationLength; ++step)
            for (const auto& net : nets) {
                double out[2];
                net->Evaluate(&inputs[k], 2, out);
                benchmark::DoNotOptimize(out);
                k = (k + 2) % inputs.size();
            }
        evaluations += std::int64_t{TWorld::GenerationLength} * Bots;
    }
    SetBotSteps(state, evaluations);
}
BENCHMARK(BM_GenerationFloor)->Unit(benchmark::kMillisecond);

} // namespace
