#include "cli/runner.h"

#include "cli/output_file.h"
#include "cli/progress.h"
#include "cli/trace.h"
#include "sim/world.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

float BestScoreNow(const TWorld& world) {
    float best = 0;
    bool any = false;
    for (const auto& bot : world.Bots) {
        if (!any || bot->Score > best) best = bot->Score;
        any = true;
    }
    return best;
}

/// Writes the trace and stats as the world reports its steps and generations, and keeps
/// the progress line up to date.
class TRunObserver final : public IWorldObserver {
  public:
    TRunObserver(const TRunOptions& options, TOutputFile& trace, TOutputFile& stats,
                 TProgressBar& bar)
        : Options(options), Trace(trace), Stats(stats), Bar(bar) {}

    /// Starts watching a world that has just been started.
    void Begin(const TWorld& world) {
        RunStart = Clock::now();
        GenerationStart = RunStart;
        RecordsSeen = world.History.size();
        FirstGeneration = world.Generation;
        if (Stats.IsOpen()) {
            Stats.Buffer() += StatsHeader;
            Stats.Commit(true);
        }
        WriteGeneration(world);
        ShowProgress(world, true);
    }

    void UpdateStatus(const TWorld& world) override {
        // StartRound after a generation change: the record of the finished one is there.
        const auto now = Clock::now();
        while (RecordsSeen < world.History.size()) {
            const TGenerationRecord& record = world.History[RecordsSeen++];
            const float best = static_cast<float>(record.BestScore);
            BestFinished = std::max(BestFinished.value_or(best), best);
            if (Stats.IsOpen()) {
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - GenerationStart)
                        .count();
                AppendStatsRow(Stats.Buffer(), record, ms);
                Stats.Commit(true);
            }
        }
        GenerationStart = now;
        WriteGeneration(world);
    }

    void StepDone(const TWorld& world) override {
        ++Steps;
        if (Trace.IsOpen()) {
            AppendStepEvent(Trace.Buffer(), world);
            Trace.Commit();
        }
        // Looking at the clock every step would cost more than the progress line is worth.
        if (Bar.Enabled() && (Steps & 255) == 0) ShowProgress(world, false);
    }

    void ShowProgress(const TWorld& world, bool force) {
        TProgressState state;
        state.Generation = world.Generation + 1;
        state.Steps = Steps;
        state.TargetSteps = TargetSteps(Options.GenerationLimit(), Options.Steps,
                                        TWorld::StepsPerFrame(Options.Speed),
                                        world.Generation - FirstGeneration, world.RoundTicks, Steps)
                                .value_or(0);
        state.BestScore = BestScoreNow(world);
        state.Seconds = SecondsSince(RunStart);
        Bar.Show(state, force);
    }

    std::int64_t Steps = 0;
    int FirstGeneration = 0;
    std::optional<float> BestFinished; ///< best score of the generations finished in this run
    std::size_t RecordsSeen = 0;
    Clock::time_point RunStart;

  private:
    void WriteGeneration(const TWorld& world) {
        if (!Trace.IsOpen()) return;
        AppendGenerationEvent(Trace.Buffer(), world);
        Trace.Commit();
    }

    const TRunOptions& Options;
    TOutputFile& Trace;
    TOutputFile& Stats;
    TProgressBar& Bar;
    Clock::time_point GenerationStart;
};

} // namespace

TRunReport RunSimulation(const TRunOptions& options, std::uint32_t seed, const TRunHooks& hooks,
                         std::FILE* progress, bool showProgress) {
    TRunReport report;
    TOutputFile trace;
    TOutputFile stats;
    for (auto [file, option, path] : {std::tuple{&trace, "--trace", &options.TracePath},
                                      std::tuple{&stats, "--stats", &options.StatsPath}}) {
        if (!path->empty() && !file->Open(option, *path)) {
            report.ExitCode = ExitRunFailed;
            report.Error = file->Error();
            return report;
        }
    }

    TWorld world(seed);
    world.SetArenaSize(options.ArenaWidth, options.ArenaHeight);
    if (hooks.Start)
        hooks.Start(world);
    else
        world.StartRun();

    TProgressBar bar(progress, showProgress);
    TRunObserver observer(options, trace, stats, bar);
    observer.Begin(world);
    world.SetObserver(&observer);

    const std::optional<int> generationLimit = options.GenerationLimit();
    const auto done = [&] {
        if (options.Steps && observer.Steps >= *options.Steps) return true;
        if (generationLimit && world.Generation - observer.FirstGeneration >= *generationLimit)
            return true;
        return trace.Failed() || stats.Failed();
    };
    while (!done()) {
        const std::int64_t maxSteps = options.Steps ? *options.Steps - observer.Steps : -1;
        world.AdvanceFrame(options.Speed, maxSteps);
    }
    world.SetObserver(nullptr);
    bar.Clear();

    if (hooks.Finish && !trace.Failed() && !stats.Failed()) report.Error = hooks.Finish(world);
    trace.Close();
    stats.Close();
    report.Steps = observer.Steps;
    report.Generations = world.Generation - observer.FirstGeneration;
    report.Seconds = SecondsSince(observer.RunStart);
    // Right after a generation change the bots' scores are only the survivors' starting
    // marks; they count once the new generation has run a step.
    report.BestScore = observer.BestFinished.value_or(BestScoreNow(world));
    if (observer.BestFinished && world.RoundTicks > 0)
        report.BestScore = std::max(report.BestScore, BestScoreNow(world));
    if (report.Error.empty()) report.Error = trace.Failed() ? trace.Error() : stats.Error();
    if (!report.Error.empty()) report.ExitCode = ExitRunFailed;
    return report;
}

std::string FormatSummary(const TRunReport& report, std::uint32_t seed) {
    const double rate = report.Seconds > 0 ? static_cast<double>(report.Steps) / report.Seconds : 0;
    char line[256];
    std::snprintf(line, sizeof line,
                  "seed %u: %d generation%s, %lld steps in %.2f s (%.0f steps/s), best score %.2f",
                  seed, report.Generations, report.Generations == 1 ? "" : "s",
                  static_cast<long long>(report.Steps), report.Seconds, rate,
                  double(report.BestScore));
    return line;
}
