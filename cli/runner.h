// One headless run: a run of the evolution, its frames until a limit is reached, and the
// files it writes.
#pragma once

#include "cli/options.h"
#include "run/population.h"
#include "run/result.h"
#include "run/settings.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace fraymind {

class Run;

/// Points where a run can be extended without touching its loop.
struct RunHooks {
    /// Fills the run with its first population; it must leave the run started. Empty: new
    /// bots (Run::Start).
    std::function<void(Run&)> Start;
    /// Runs once after the last step, before the files are closed. A refusal makes the run
    /// fail.
    std::function<Result<void>(Run&)> Finish;
};

/// What a run did.
struct RunReport {
    int ExitCode = ExitOk;
    std::int64_t Steps = 0; ///< simulation steps run
    int Generations = 0;    ///< generation changes made
    double Seconds = 0;     ///< wall-clock time of the run
    /// Best score of the generations finished in the run, and of the current one once it has
    /// run a step.
    float BestScore = 0;
    std::string Error; ///< why the run failed; empty on success
};

/// What a run starts from: its settings and, with --load, its population.
struct RunInputs {
    RunSettings Settings;
    std::optional<Population> Loaded;
};

/// Reads the files that options name for the run's start and settles the settings in force:
/// the defaults (or, with --load, the settings of the population file), then the settings
/// file of --settings, then each --set in order, then --arena. The population of --load is
/// checked against the settings in force. A refusal names the option or file at fault.
Result<RunInputs> ReadRunInputs(const RunOptions& options);

/// Runs the evolution as options say, under settings and with the given seed, writing the
/// trace and stats files. The progress line (when showProgress) and nothing else go to
/// progress.
RunReport RunSimulation(const RunOptions& options, const RunSettings& settings, std::uint32_t seed,
                        const RunHooks& hooks, std::FILE* progress, bool showProgress);

/// The one-line summary printed at the end of a run.
std::string FormatSummary(const RunReport& report, std::uint32_t seed);

} // namespace fraymind
