// One headless run: a run of the evolution, its frames until a limit is reached, and the
// files it writes.
#pragma once

#include "cli/options.h"
#include "cli/output_file.h"
#include "formats/checkpoint_file.h"
#include "formats/hall_of_fame_file.h"
#include "run/population.h"
#include "run/result.h"
#include "run/settings.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fraymind {

class Run;

/// Points where a run can be extended without touching its loop.
struct RunHooks {
    /// Fills the run with its first population; it must leave the run started. Empty: new
    /// bots (Run::Start).
    std::function<void(Run&)> Start;
    /// Start restores a run that stopped (--resume): it goes on, and so do its trace and
    /// stats, which leave out the first lines that the part before has written.
    bool Resumes = false;
    /// Runs between two frames after every generation change. Each message it returns is
    /// one output that failed, which stops the run as a failed trace does.
    std::function<std::vector<std::string>(Run&)> GenerationChanged;
    /// Runs once after the last step, before the files are closed, to write what is written
    /// when the run stops. Each message it returns is one output that failed.
    std::function<std::vector<std::string>(Run&)> Finish;
    /// When set, the run stops after the step during which it became true, as it does at a
    /// limit: the outputs are completed.
    const std::atomic<bool>* Stop = nullptr;
};

/// The files written as the run goes, opened before it; any may be closed (not asked for).
struct StreamOutputs {
    OutputFile Trace;
    OutputFile Stats;
    OutputFile HallOfFame;
};

/// What a run did.
struct RunReport {
    int ExitCode = ExitOk;
    std::int64_t Steps = 0; ///< simulation steps run by this call (a resumed run's part)
    int Generations = 0;    ///< generation changes made by this call
    /// Wall-clock time of the steps, without the writing of the outputs at the end.
    double Seconds = 0;
    /// Best score of the generations finished in the run, and of the current one once it has
    /// run a step.
    float BestScore = 0;
    /// Whether hooks.Stop ended the run before its limits.
    bool Stopped = false;
    /// One message per output that failed; empty on success.
    std::vector<std::string> Errors;
};

/// What a run starts from: its settings and, with --load, its population; with --resume the
/// whole run; or, with --tournament, the hall of fame whose tournaments are played under the
/// settings.
struct RunInputs {
    RunSettings Settings;
    std::optional<Population> Loaded;
    std::optional<Checkpoint> Resumed;
    std::optional<HallOfFameReading> Fame;
};

/// Reads the files that options name for the run's start and settles the settings in force:
/// the defaults (or, with --load, the settings of the population file, or with --tournament
/// those of the hall of fame), then the settings file of --settings, then each --set in
/// order, then --arena. The population of --load is checked against the settings in force.
/// With --resume the settings are the checkpoint's.
/// A refusal names the option or file at fault.
Result<RunInputs> ReadRunInputs(const RunOptions& options);

/// The most generation changes a run of options can make: its generation limit, or as many
/// generations as fit in its step limit.
std::int64_t MaxGenerationChanges(const RunOptions& options, const RunSettings& settings);

/// Runs the evolution as options say, under settings and with the given seed, writing the
/// trace, stats and hall-of-fame files (open or not) as it goes and closing them at the end. When
/// one of them fails, the run stops there and every other output is still completed. The progress
/// line (when showProgress) and nothing else go to progress.
RunReport RunSimulation(const RunOptions& options, const RunSettings& settings, std::uint32_t seed,
                        const RunHooks& hooks, StreamOutputs& outputs, std::FILE* progress,
                        bool showProgress);

/// The one-line summary printed at the end of a run.
std::string FormatSummary(const RunReport& report, std::uint32_t seed);

} // namespace fraymind
