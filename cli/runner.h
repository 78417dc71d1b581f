// One headless run: a world, its frames until a limit is reached, and the files it writes.
#pragma once

#include "cli/options.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class TWorld;

/// Points where a run can be extended without touching its loop.
struct TRunHooks {
    /// Fills the world with its first population once the arena size is set; it must leave
    /// the world as StartRound does. Empty: the start command (StartRun).
    std::function<void(TWorld&)> Start;
    /// Runs once after the last step, before the files are closed. Returns an empty string
    /// or a message saying what failed (which makes the run fail).
    std::function<std::string(TWorld&)> Finish;
};

/// What a run did.
struct TRunReport {
    int ExitCode = ExitOk;
    std::int64_t Steps = 0; ///< simulation steps run
    int Generations = 0;    ///< generation changes made
    double Seconds = 0;     ///< wall-clock time of the run
    /// Best Score of the generations finished in the run and of the current one once it has
    /// run a step
    float BestScore = 0;
    std::string Error; ///< why the run failed; empty on success
};

/// Runs the simulation as options say, with the given seed, writing the trace and stats
/// files. The progress line (when showProgress) and nothing else go to progress.
TRunReport RunSimulation(const TRunOptions& options, std::uint32_t seed, const TRunHooks& hooks,
                         std::FILE* progress, bool showProgress);

/// The one-line summary printed at the end of a run.
std::string FormatSummary(const TRunReport& report, std::uint32_t seed);
