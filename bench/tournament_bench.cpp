// The cost of tournaments over a hall of fame. The goal is the full matrix of a 100-generation
// hall of fame with matches of 4 duels of 3,000 steps, and its panel of 10, in under a minute
// on two cores: 5,050 matches of champions (the other half of the matrix is their mirror)
// and 1,000 against the panel. BM_Tournament plays 20 of those champions on 1 and 2 threads
// and reports matches per second, and the seconds the whole 100-generation tournament takes
// at that rate (hundred_generation_s).
#include "run/run.h"
#include "tournament/hall_of_fame.h"
#include "tournament/tournament.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace fraymind;

const RunSettings Defaults;
constexpr int Generations = 20;

/// The hall of fame of the first generations of a run, made once.
const HallOfFame& Fame() {
    static const HallOfFame fame = [] {
        Run run(Defaults, 3);
        HallOfFameRecorder recorder;
        recorder.Fame.Settings = Defaults;
        run.AddListener(recorder);
        run.Start();
        while (run.Generation() < Generations)
            run.AdvanceFrame(20);
        return recorder.Fame;
    }();
    return fame;
}

/// One match of the last champion against the first: 4 duels of 3,000 steps.
void BM_Match(benchmark::State& state) {
    const std::vector<Champion> champions = ChampionsOf(Fame());
    const TournamentSettings settings;
    std::int64_t matches = 0;
    for (auto _ : state) {
        const MatchOutcome outcome =
            PlayMatch(Defaults, champions.back().Weights, champions.front().Weights,
                      ChampionMatchKey(settings.Seed, 1, Generations), settings.Match);
        benchmark::DoNotOptimize(outcome.ScoreDifference);
        ++matches;
    }
    state.counters["matches"] =
        benchmark::Counter(static_cast<double>(matches), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Match)->Unit(benchmark::kMillisecond);

/// The whole tournament of 20 champions and a panel of 10 on state.range(0) threads.
void BM_Tournament(benchmark::State& state) {
    const std::vector<Champion> champions = ChampionsOf(Fame());
    const TournamentSettings settings;
    TournamentOptions options;
    options.Threads = static_cast<int>(state.range(0));
    std::int64_t matches = 0;
    for (auto _ : state) {
        const TournamentResult result = PlayTournament(Defaults, champions, settings, options);
        benchmark::DoNotOptimize(result.Matrix.data());
        matches += TournamentMatchCount(Generations, settings.PanelSize);
    }
    state.counters["matches"] =
        benchmark::Counter(static_cast<double>(matches), benchmark::Counter::kIsRate);
    // The time taken per match times the matches of the 100-generation tournament.
    state.counters["hundred_generation_s"] =
        benchmark::Counter(static_cast<double>(matches) /
                               static_cast<double>(TournamentMatchCount(100, settings.PanelSize)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Tournament)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
