// The runner's command line: what the user asked for, parsed and checked whole before the
// run touches anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// What one run of fraymind-sim does. Every field is in range once ParseCommandLine has
/// accepted it; file paths are checked separately by ValidateOptions.
struct TRunOptions {
    /// Seed of the world's generator, 0..4294967295; none means "take one from the clock".
    std::optional<std::uint32_t> Seed;
    /// Stop after this many generation changes, 1..2147483647.
    std::optional<int> Generations;
    /// Stop after this many simulation steps in all, 1..9223372036854775807.
    std::optional<std::int64_t> Steps;
    /// Speed slider position, 0..20: a frame runs Speed * Speed steps (one at 0).
    int Speed = 20;
    /// Arena size in pixels, 30..16384 each.
    int ArenaWidth = 796;
    int ArenaHeight = 695;
    /// JSON Lines trace of every generation start and every step; empty for none.
    std::string TracePath;
    /// CSV with one row per finished generation; empty for none.
    std::string StatsPath;
    /// Population file to start from instead of the start command; empty for none.
    std::string LoadPath;
    /// Population file written atomically when the run stops; empty for none.
    std::string SavePath;
    /// PNG picture of the arena as the run leaves it; empty for none.
    std::string PngPath;

    /// The generation limit in force: the given one, or one generation when neither
    /// --generations nor --steps was given.
    std::optional<int> GenerationLimit() const {
        if (!Generations && !Steps) return 1;
        return Generations;
    }
};

/// What ParseCommandLine decided.
struct TParseResult {
    /// True when the run should go ahead with Options; false when the program should exit
    /// at once with ExitCode after printing Out (to standard output) and Err (to standard
    /// error).
    bool Run = false;
    int ExitCode = 0;
    std::string Out;
    std::string Err;
    TRunOptions Options;
};

/// Exit statuses of fraymind-sim.
constexpr int ExitOk = 0;
constexpr int ExitRunFailed = 1; ///< a file could not be written while running
constexpr int ExitBadInput = 2;  ///< the command line was refused; nothing was touched

/// Range bounds, shared by the parser, its messages and the help text.
constexpr int MinArenaSide = 30;
constexpr int MaxArenaSide = 16384;
constexpr int MinSpeed = 0;
constexpr int MaxSpeed = 20;

/// Parses argv (argv[0] is the program name). Syntax and ranges only: no file is looked at.
TParseResult ParseCommandLine(int argc, const char* const* argv);

/// Checks what parsing cannot: that every output file can be written, and that no two
/// options name the same file. Looks at the file system but creates and changes nothing.
/// Returns one message per fault, empty when all is well.
std::vector<std::string> ValidateOptions(const TRunOptions& options);

/// Why the file at path could not be created or overwritten, naming option; nullopt when it
/// can. The parent folder must exist and be writable, and an existing target must be a
/// writable non-folder. Nothing is created.
std::optional<std::string> CheckOutputFile(const std::string& option, const std::string& path);

/// Whether two paths name the same file, following links, also when neither exists yet.
bool SameFile(const std::string& a, const std::string& b);
