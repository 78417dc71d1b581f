// One headless run: a run of the evolution, its frames until a limit is reached, and the
// files it writes.
#pragma once

#include "cli/options.h"
#include "run/result.h"
#include "run/settings.h"

#include <cstdint>
#include <cstdio>
#include <functional>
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

/// The settings a run of options uses: the defaults, with the arena the options ask for.
RunSettings SettingsFor(const RunOptions& options);

/// Runs the evolution as options say, with the given seed, writing the trace and stats
/// files. The progress line (when showProgress) and nothing else go to progress.
RunReport RunSimulation(const RunOptions& options, std::uint32_t seed, const RunHooks& hooks,
                        std::FILE* progress, bool showProgress);

/// The one-line summary printed at the end of a run.
std::string FormatSummary(const RunReport& report, std::uint32_t seed);

} // namespace fraymind
