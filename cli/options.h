// The runner's command line: what the user asked for, parsed and checked whole before the
// run touches anything. One table of options serves the parser, the checks of the output
// files and the help text.
#pragma once

#include "run/result.h"
#include "run/settings_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fraymind {

/// What one run of fraymind-sim does. Every field is in range once ParseCommandLine has
/// accepted it; the files are checked separately by ValidateOptions.
struct RunOptions {
    /// Seed of the run's generator, 0..4294967295; none means "take one from the clock".
    std::optional<std::uint32_t> Seed;
    /// Stop after this many generation changes, 1..2147483647.
    std::optional<int> Generations;
    /// Stop after this many simulation steps in all, 1..9223372036854775807.
    std::optional<std::int64_t> Steps;
    /// Speed slider position, 0..20: a frame runs Speed * Speed steps (one at 0).
    int Speed = 20;
    /// Arena size in pixels, 30..16384 each; none means the settings' size.
    std::optional<int> ArenaWidth;
    std::optional<int> ArenaHeight;
    /// JSON Lines trace of every generation start and every step; empty for none.
    std::string TracePath;
    /// CSV with one row per finished generation; empty for none.
    std::string StatsPath;
    /// Population file to start from instead of new bots; empty for none.
    std::string LoadPath;
    /// Population file written atomically when the run stops; empty for none.
    std::string SavePath;
    /// Checkpoint (the run's whole state) written atomically when the run stops; empty for
    /// none.
    std::string CheckpointPath;
    /// Also write the checkpoint after every this many generation changes, 1..2147483647,
    /// counted from the run's start.
    std::optional<int> CheckpointEvery;
    /// Checkpoint to go on from, exactly where its run stopped; empty for none.
    std::string ResumePath;
    /// PNG picture of the arena as the run leaves it; empty for none.
    std::string PngPath;
    /// PNG picture of the response maps of one bot; empty for none.
    std::string MapPngPath;
    /// CSV grid of the response maps of one bot; empty for none.
    std::string MapCsvPath;
    /// Id of the bot whose maps are written; none means the best-ranked bot.
    std::optional<int> MapBotId;
    /// Cells along each axis of the response maps, MinMapSize..MaxMapSize.
    int MapSize = 128;
    /// TOML settings file whose settings apply over the defaults (or over those of the
    /// population loaded); empty for none.
    std::string SettingsPath;
    /// The --set changes in the order given; they apply after the settings file.
    std::vector<SettingChange> SettingChanges;
    /// Write the settings in force to standard output as a settings file, instead of running.
    bool PrintSettings = false;
    /// JSON Lines hall of fame of the run, a line per finished generation as it finishes;
    /// empty for none.
    std::string HallOfFamePath;
    /// Hall of fame whose tournaments are played instead of a run; empty for none.
    std::string TournamentPath;
    /// The tournament's outputs: the matrix and the curves as CSV and as PNG pictures; empty
    /// for none.
    std::string MatrixCsvPath;
    std::string MatrixPngPath;
    std::string CurvesCsvPath;
    std::string CurvesPngPath;
    /// Duels per match, even, 2..MaxDuelsPerMatch.
    int Duels = 4;
    /// Steps per duel, 1..MaxDuelSteps.
    int DuelSteps = 3000;
    /// Outside opponents of the panel, 1..MaxPanelSize.
    int PanelSize = 10;
    /// Seed of the panel and of every duel's placement.
    std::uint32_t TournamentSeed = 0;
    /// At most this many champions, 2..; none means every generation's.
    std::optional<int> Champions;
    /// Threads that play matches, 1..MaxThreads; none means one per processor.
    std::optional<int> Threads;

    /// The generation limit in force: the given one, or one generation when neither
    /// --generations nor --steps was given.
    std::optional<int> GenerationLimit() const {
        if (!Generations && !Steps) return 1;
        return Generations;
    }
    /// Whether any response map is asked for.
    bool WritesMaps() const { return !MapPngPath.empty() || !MapCsvPath.empty(); }
    /// Whether the tournaments of a hall of fame are played instead of a run.
    bool PlaysTournament() const { return !TournamentPath.empty(); }
    /// Whether any output of a tournament is asked for.
    bool WritesTournament() const {
        return !MatrixCsvPath.empty() || !MatrixPngPath.empty() || !CurvesCsvPath.empty() ||
               !CurvesPngPath.empty();
    }
    /// Whether the population of --load is only looked at: maps are asked for, and neither
    /// --generations nor --steps, so nothing runs.
    bool InspectsOnly() const {
        return !LoadPath.empty() && WritesMaps() && !Generations && !Steps;
    }
};

/// What the command line asks for.
struct CommandLine {
    /// Print Text on standard output and exit with success (--help, --version), instead of
    /// running with Options.
    bool PrintOnly = false;
    std::string Text;
    RunOptions Options;
};

/// Exit statuses of fraymind-sim.
constexpr int ExitOk = 0;
constexpr int ExitRunFailed = 1; ///< a file could not be written while running
constexpr int ExitBadInput = 2;  ///< the command line was refused; nothing was touched

/// Range bounds, shared by the parser, its messages and the help text (the arena's are those
/// of the settings arena.width and arena.height).
constexpr int MinSpeed = 0;
constexpr int MaxSpeed = 20;
constexpr int MinMapSize = 2;
constexpr int MaxMapSize = 1024;
constexpr int MaxThreads = 1024;

/// One option of the command line.
struct OptionSpec {
    std::string Name;      ///< "--seed"
    std::string ValueName; ///< what the help shows after the name: "N", "FILE"; empty for a flag
    std::string Help;      ///< one line for --help
    std::string Expected;  ///< what a value must be, for messages: "a whole number from ..."
    /// Reads the option's value into options; a refusal names the option.
    std::function<Result<void>(const std::string& value, RunOptions& options)> Parse;
    /// For options that name a file the run writes: where the path is kept. nullptr for all
    /// others.
    std::string RunOptions::*OutputPath = nullptr;
    /// For options that name a file the run reads.
    std::string RunOptions::*InputPath = nullptr;
    /// An output that may name the file that is read: it is written only after that file
    /// has been read whole.
    bool MayReplaceInput = false;
    /// An output written whole when the run stops, by replacing the file atomically (which
    /// needs a writable folder), rather than as the run goes.
    bool WrittenWhole = false;
    /// May be given more than once; Parse gets each value in the order given.
    bool Repeatable = false;
    /// Takes no value: Parse gets an empty one.
    bool Flag = false;
};

/// Every option but --help and --version, in the order --help lists them.
std::span<const OptionSpec> Options();

/// Parses argv (argv[0] is the program name). Syntax, ranges and options that make no sense
/// together only: no file is looked at. A refusal holds one line per fault.
Result<CommandLine> ParseCommandLine(int argc, const char* const* argv);

/// Checks what parsing cannot: that every output file can be written, and that no two
/// options name the same file. Looks at the file system but creates and changes nothing. A
/// refusal holds one line per fault.
Result<void> ValidateOptions(const RunOptions& options);

/// Whether the file at path can be written as option will write it, following links: an
/// existing file must be writable and a regular file, a named pipe or a character device
/// (never a folder, a block device or a socket); a new file needs an existing, writable
/// folder and a name that fits; a regular file that is replaced whole (whole) needs a
/// writable folder too. A loop of links is refused. Nothing is created; a refusal names
/// option.
Result<void> CheckOutputFile(const std::string& option, const std::string& path, bool whole);

/// Whether two paths name the same file, following links (also a link to a file that does
/// not exist yet), also when neither exists yet.
bool SameFile(const std::string& a, const std::string& b);

} // namespace fraymind
