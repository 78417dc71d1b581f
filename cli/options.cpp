#include "cli/options.h"

#include "formats/file_io.h"
#include "formats/population_file.h"
#include "run/settings.h"
#include "tournament/tournament.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fraymind {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

std::string WholeRange(std::int64_t low, std::int64_t high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

/// A whole decimal number in [low, high], the whole text and nothing else (no sign "+", no
/// spaces, no fraction).
Result<std::int64_t> ParseWhole(const std::string& option, const std::string& text,
                                std::int64_t low, std::int64_t high) {
    const std::string range = WholeRange(low, high);
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    const bool digitsOnly =
        end == last && text.find_first_not_of("-0123456789") == std::string::npos;
    if (ec == std::errc::result_out_of_range && digitsOnly)
        return Fail(option + ": " + text + " is out of range; expected " + range);
    if (ec != std::errc{} || end != last)
        return Fail(option + ": " + Quoted(text) + " is not a whole number; expected " + range);
    if (value < low || value > high)
        return Fail(option + ": " + text + " is out of range; expected " + range);
    return value;
}

/// "WxH" with both sides whole numbers in the arena range.
Result<void> ParseArena(const std::string& text, RunOptions& options) {
    const std::string expected = "WIDTHxHEIGHT, each a whole number from " +
                                 std::to_string(MinArenaSide) + " to " +
                                 std::to_string(MaxArenaSide) + ", e.g. 796x695";
    const auto x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size() ||
        text.find_first_not_of("0123456789x") != std::string::npos ||
        text.find('x', x + 1) != std::string::npos)
        return Fail("--arena: " + Quoted(text) + " is not a size; expected " + expected);
    const auto side = [&](const std::string& digits) -> std::optional<int> {
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc{} || value < MinArenaSide || value > MaxArenaSide) return {};
        return static_cast<int>(value);
    };
    const std::optional<int> width = side(text.substr(0, x));
    const std::optional<int> height = side(text.substr(x + 1));
    if (!width || !height)
        return Fail("--arena: " + text + " is out of range; expected " + expected);
    options.ArenaWidth = width;
    options.ArenaHeight = height;
    return Success();
}

/// An option whose value is a whole number in [low, high], stored by store.
OptionSpec WholeOption(std::string name, std::string valueName, std::string help,
                       std::string expected, std::int64_t low, std::int64_t high,
                       std::function<void(RunOptions&, std::int64_t)> store) {
    OptionSpec spec;
    spec.Name = name;
    spec.ValueName = std::move(valueName);
    spec.Help = std::move(help);
    spec.Expected = std::move(expected);
    spec.Parse = [name, low, high, store](const std::string& text, RunOptions& options) {
        Result<std::int64_t> value = ParseWhole(name, text, low, high);
        if (!value) return Result<void>(Fail(value.Error()));
        store(options, *value);
        return Success();
    };
    return spec;
}

/// An option naming a file, kept in path; output files are checked before the run.
OptionSpec FileOption(std::string name, std::string help, std::string RunOptions::*path,
                      bool output) {
    OptionSpec spec;
    spec.Name = std::move(name);
    spec.ValueName = "FILE";
    spec.Help = std::move(help);
    spec.Expected = "a file name";
    spec.Parse = [path](const std::string& text, RunOptions& options) {
        options.*path = text;
        return Success();
    };
    (output ? spec.OutputPath : spec.InputPath) = path;
    return spec;
}

std::vector<OptionSpec> BuildOptions() {
    const RunSettings defaults;
    const std::string arena =
        std::to_string(defaults.Arena.Width) + "x" + std::to_string(defaults.Arena.Height);
    const std::int64_t maxSeed = std::numeric_limits<std::uint32_t>::max();
    std::vector<OptionSpec> table;
    table.push_back(
        WholeOption("--seed", "N",
                    "Seed of the random generator, 0 to " + std::to_string(maxSeed) +
                        " (default: taken from the clock and printed on standard error)",
                    WholeRange(0, maxSeed), 0, maxSeed,
                    [](RunOptions& o, std::int64_t v) { o.Seed = static_cast<std::uint32_t>(v); }));
    table.push_back(
        WholeOption("--generations", "N", "Stop after N generation changes, N >= 1",
                    "a count of 1 or more", 1, std::numeric_limits<int>::max(),
                    [](RunOptions& o, std::int64_t v) { o.Generations = static_cast<int>(v); }));
    table.push_back(
        WholeOption("--steps", "N",
                    "Stop after N simulation steps in all, N >= 1 (also in the middle of a frame)",
                    "a count of 1 or more", 1, std::numeric_limits<std::int64_t>::max(),
                    [](RunOptions& o, std::int64_t v) { o.Steps = v; }));
    table.push_back(WholeOption(
        "--speed", "P",
        "Speed slider position, " + std::to_string(MinSpeed) + " to " + std::to_string(MaxSpeed) +
            ": P*P steps a frame, one at 0 (default " + std::to_string(RunOptions{}.Speed) + ")",
        WholeRange(MinSpeed, MaxSpeed), MinSpeed, MaxSpeed,
        [](RunOptions& o, std::int64_t v) { o.Speed = static_cast<int>(v); }));
    OptionSpec arenaOption;
    arenaOption.Name = "--arena";
    arenaOption.ValueName = "WxH";
    arenaOption.Help = "Arena size in pixels, each side " + std::to_string(MinArenaSide) + " to " +
                       std::to_string(MaxArenaSide) + " (default " + arena + ")";
    arenaOption.Expected = "a size WIDTHxHEIGHT";
    arenaOption.Parse = ParseArena;
    table.push_back(std::move(arenaOption));
    table.push_back(FileOption("--trace", "Write a JSON Lines trace of the run to FILE",
                               &RunOptions::TracePath, true));
    table.push_back(FileOption("--stats", "Write one CSV row per finished generation to FILE",
                               &RunOptions::StatsPath, true));
    table.push_back(FileOption("--load",
                               "Start from the population saved in FILE, with its settings, "
                               "instead of new bots",
                               &RunOptions::LoadPath, false));
    table.push_back(FileOption("--save", "Write the population to FILE when the run stops",
                               &RunOptions::SavePath, true));
    table.back().MayReplaceInput = true;
    table.back().WrittenWhole = true;
    table.push_back(FileOption("--checkpoint",
                               "Write a checkpoint, the run's whole state, to FILE when the run "
                               "stops (also on an interrupt)",
                               &RunOptions::CheckpointPath, true));
    table.back().MayReplaceInput = true;
    table.back().WrittenWhole = true;
    table.push_back(WholeOption(
        "--checkpoint-every", "N",
        "Also write the checkpoint after every N generation changes, counted from the run's "
        "start",
        "a count of 1 or more", 1, std::numeric_limits<int>::max(),
        [](RunOptions& o, std::int64_t v) { o.CheckpointEvery = static_cast<int>(v); }));
    table.push_back(FileOption("--resume",
                               "Go on with the run of the checkpoint FILE exactly where it "
                               "stopped; --generations and --steps count from the run's start",
                               &RunOptions::ResumePath, false));
    table.push_back(FileOption("--png",
                               "Draw the arena as the run leaves it into FILE as a PNG picture",
                               &RunOptions::PngPath, true));
    table.back().WrittenWhole = true;
    table.push_back(FileOption("--map-png",
                               "Draw a bot's response maps (its turn and speed for every bearing "
                               "and distance of its target) into FILE as a PNG picture",
                               &RunOptions::MapPngPath, true));
    table.back().WrittenWhole = true;
    table.push_back(FileOption("--map-csv",
                               "Write a bot's response maps to FILE as CSV: bearing input, "
                               "distance input, turn, speed",
                               &RunOptions::MapCsvPath, true));
    table.back().WrittenWhole = true;
    table.push_back(WholeOption(
        "--map-bot", "ID",
        "The bot whose maps --map-png and --map-csv show, by id (default: the best-ranked bot "
        "when the run stops)",
        WholeRange(0, MaxPopulationCounter), 0, MaxPopulationCounter,
        [](RunOptions& o, std::int64_t v) { o.MapBotId = static_cast<int>(v); }));
    table.push_back(WholeOption(
        "--map-size", "N",
        "Cells along each axis of the response maps, " + std::to_string(MinMapSize) + " to " +
            std::to_string(MaxMapSize) + " (default " + std::to_string(RunOptions{}.MapSize) + ")",
        WholeRange(MinMapSize, MaxMapSize), MinMapSize, MaxMapSize,
        [](RunOptions& o, std::int64_t v) { o.MapSize = static_cast<int>(v); }));
    table.push_back(FileOption("--hall-of-fame",
                               "Write the survivors of every finished generation to FILE as JSON "
                               "Lines, a line as each generation ends",
                               &RunOptions::HallOfFamePath, true));
    table.push_back(FileOption("--tournament",
                               "Play the tournaments of the hall of fame in FILE instead of a "
                               "run: every generation's champion against every other's and "
                               "against a panel of outside opponents",
                               &RunOptions::TournamentPath, false));
    table.push_back(FileOption("--matrix-csv",
                               "Write the tournament's matrix, each champion against each, to "
                               "FILE as CSV",
                               &RunOptions::MatrixCsvPath, true));
    table.back().WrittenWhole = true;
    table.push_back(FileOption("--matrix-png",
                               "Draw the tournament's matrix into FILE as a PNG heat map",
                               &RunOptions::MatrixPngPath, true));
    table.back().WrittenWhole = true;
    table.push_back(FileOption("--curves-csv",
                               "Write the master tournament's curve and the panel's to FILE as "
                               "CSV, a row per champion",
                               &RunOptions::CurvesCsvPath, true));
    table.back().WrittenWhole = true;
    table.push_back(FileOption("--curves-png",
                               "Draw the master tournament's curve and the panel's into FILE as "
                               "a PNG chart",
                               &RunOptions::CurvesPngPath, true));
    table.back().WrittenWhole = true;
    const RunOptions fallback;
    OptionSpec duels;
    duels.Name = "--duels";
    duels.ValueName = "N";
    duels.Help = "Duels per match, even, 2 to " + std::to_string(MaxDuelsPerMatch) +
                 ": each placement is played from both sides (default " +
                 std::to_string(fallback.Duels) + ")";
    duels.Expected = "an even number from 2 to " + std::to_string(MaxDuelsPerMatch);
    duels.Parse = [expected = duels.Expected](const std::string& text, RunOptions& options) {
        Result<std::int64_t> value = ParseWhole("--duels", text, 2, MaxDuelsPerMatch);
        if (!value) return Result<void>(Fail(value.Error()));
        if (*value % 2 != 0)
            return Result<void>(Fail("--duels: " + text + " is odd; expected " + expected +
                                     ", as each placement is played from both sides"));
        options.Duels = static_cast<int>(*value);
        return Success();
    };
    table.push_back(std::move(duels));
    table.push_back(
        WholeOption("--duel-steps", "N",
                    "Simulation steps of each duel, 1 to " + std::to_string(MaxDuelSteps) +
                        " (default " + std::to_string(fallback.DuelSteps) + ")",
                    WholeRange(1, MaxDuelSteps), 1, MaxDuelSteps,
                    [](RunOptions& o, std::int64_t v) { o.DuelSteps = static_cast<int>(v); }));
    table.push_back(WholeOption(
        "--panel", "N",
        "Outside opponents with seeded random weights that every champion meets, 1 to " +
            std::to_string(MaxPanelSize) + " (default " + std::to_string(fallback.PanelSize) + ")",
        WholeRange(1, MaxPanelSize), 1, MaxPanelSize,
        [](RunOptions& o, std::int64_t v) { o.PanelSize = static_cast<int>(v); }));
    table.push_back(WholeOption(
        "--tournament-seed", "N",
        "Seed of the panel and of every duel's placement, 0 to " + std::to_string(maxSeed) +
            " (default " + std::to_string(fallback.TournamentSeed) + ")",
        WholeRange(0, maxSeed), 0, maxSeed,
        [](RunOptions& o, std::int64_t v) { o.TournamentSeed = static_cast<std::uint32_t>(v); }));
    table.push_back(WholeOption(
        "--champions", "N",
        "Play at most N generations' champions: the first, the last and round generations "
        "between (default: every generation's)",
        WholeRange(2, MaxPopulationCounter), 2, MaxPopulationCounter,
        [](RunOptions& o, std::int64_t v) { o.Champions = static_cast<int>(v); }));
    table.push_back(
        WholeOption("--threads", "N",
                    "Threads that play the matches, 1 to " + std::to_string(MaxThreads) +
                        "; the results are the same with any number (default: one per processor)",
                    WholeRange(1, MaxThreads), 1, MaxThreads,
                    [](RunOptions& o, std::int64_t v) { o.Threads = static_cast<int>(v); }));
    table.push_back(FileOption("--settings",
                               "Read settings from the TOML file FILE (those of --load, or the "
                               "defaults, for the rest)",
                               &RunOptions::SettingsPath, false));
    OptionSpec set;
    set.Name = "--set";
    set.ValueName = "KEY=VALUE";
    set.Help = "Change one setting, such as population.size=30, after --settings (repeatable)";
    set.Expected = "KEY=VALUE, such as population.size=30";
    set.Repeatable = true;
    set.Parse = [](const std::string& text, RunOptions& options) -> Result<void> {
        Result<SettingChange> change = ParseSettingAssignment(text, "--set");
        if (!change) return Fail("--set: " + change.Error());
        options.SettingChanges.push_back(std::move(*change));
        return Success();
    };
    table.push_back(std::move(set));
    OptionSpec print;
    print.Name = "--print-settings";
    print.Help = "Print the settings in force as a settings file and exit";
    print.Expected = "no value";
    print.Flag = true;
    print.Parse = [](const std::string&, RunOptions& options) -> Result<void> {
        options.PrintSettings = true;
        return Success();
    };
    table.push_back(std::move(print));
    return table;
}

/// Every occurrence of one option as CLI11 collected it, values unchecked.
struct Collected {
    const OptionSpec* Spec = nullptr;
    std::vector<std::string> Values;
    CLI::Option* Option = nullptr;
};

/// The single value of an option given once with a value.
Result<std::string> SingleValue(const Collected& raw) {
    const OptionSpec& spec = *raw.Spec;
    if (raw.Option->count() > 1)
        return Fail(spec.Name + ": given more than once; expected " + spec.Expected + " once");
    if (raw.Values.empty() || raw.Values.front().empty())
        return Fail(spec.Name + ": missing value; expected " + spec.Expected);
    // "--seed --steps 5" must not read "--steps" as the seed.
    if (raw.Values.front().starts_with("--"))
        return Fail(spec.Name + ": missing value before " + Quoted(raw.Values.front()) +
                    "; expected " + spec.Expected);
    return raw.Values.front();
}

/// Options that are each fine but make no sense with the others.
void CheckCombinations(const RunOptions& options, const std::vector<std::string>& given,
                       std::vector<std::string>& errors) {
    const auto isGiven = [&](const char* name) {
        return std::find(given.begin(), given.end(), name) != given.end();
    };
    if (!options.WritesMaps())
        for (const char* name : {"--map-bot", "--map-size"})
            if (isGiven(name))
                errors.push_back(std::string(name) +
                                 ": no maps are asked for; give --map-png or --map-csv as well");
    // A tournament's own options mean nothing without one, and a run's nothing with one.
    if (!options.PlaysTournament())
        for (const char* name :
             {"--matrix-csv", "--matrix-png", "--curves-csv", "--curves-png", "--duels",
              "--duel-steps", "--panel", "--tournament-seed", "--champions", "--threads"})
            if (isGiven(name))
                errors.push_back(std::string(name) +
                                 ": no tournament is asked for; give --tournament FILE (a hall "
                                 "of fame) as well");
    if (options.PlaysTournament()) {
        for (const char* name :
             {"--seed", "--generations", "--steps", "--speed", "--load", "--save", "--trace",
              "--stats", "--hall-of-fame", "--checkpoint", "--checkpoint-every", "--resume",
              "--png", "--map-png", "--map-csv", "--map-bot", "--map-size"})
            if (isGiven(name))
                errors.push_back(std::string(name) +
                                 ": nothing runs: with --tournament, fraymind-sim plays the "
                                 "tournaments of a hall of fame and runs no evolution");
        if (!options.WritesTournament() && !options.PrintSettings)
            errors.push_back("--tournament: no output is asked for; give --matrix-csv, "
                             "--matrix-png, --curves-csv or --curves-png");
        return;
    }
    if (isGiven("--checkpoint-every") && options.CheckpointPath.empty())
        errors.push_back("--checkpoint-every: no checkpoint is asked for; give --checkpoint as "
                         "well");
    // A checkpoint holds how its run is made; anything else would make another run.
    if (!options.ResumePath.empty())
        for (const char* name : {"--load", "--seed", "--speed", "--settings", "--set", "--arena"})
            if (isGiven(name))
                errors.push_back(std::string(name) +
                                 ": the run of --resume goes on with the seed, speed and "
                                 "settings of its checkpoint; leave out " +
                                 name);
    // Without a run there is nothing to trace, count, draw or save.
    if (options.InspectsOnly())
        for (const char* name :
             {"--trace", "--stats", "--hall-of-fame", "--save", "--checkpoint", "--png"})
            if (isGiven(name))
                errors.push_back(std::string(name) +
                                 ": nothing runs: with --load and without --generations or "
                                 "--steps, fraymind-sim only writes the maps of the loaded "
                                 "population; give --generations or --steps to run it");
}

/// Parses every value of an option that may be repeated, in the order given; the first fault
/// ends it.
Result<void> EachValue(const Collected& raw, RunOptions& options) {
    const OptionSpec& spec = *raw.Spec;
    if (raw.Values.size() != raw.Option->count())
        return Fail(spec.Name + ": missing value; expected " + spec.Expected);
    for (const std::string& value : raw.Values) {
        if (value.empty()) return Fail(spec.Name + ": missing value; expected " + spec.Expected);
        if (value.starts_with("--"))
            return Fail(spec.Name + ": missing value before " + Quoted(value) + "; expected " +
                        spec.Expected);
        if (Result<void> parsed = spec.Parse(value, options); !parsed) return parsed;
    }
    return Success();
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

} // namespace

std::span<const OptionSpec> Options() {
    static const std::vector<OptionSpec> table = BuildOptions();
    return table;
}

Result<CommandLine> ParseCommandLine(int argc, const char* const* argv) {
    CLI::App app("Runs Fraymind's arena simulation and evolution without a window.\n"
                 "Without --generations and --steps it runs one generation; with --load and\n"
                 "--map-png or --map-csv it runs nothing and maps a bot of the loaded population;\n"
                 "with --tournament it runs nothing and plays the tournaments of a hall of fame.",
                 "fraymind-sim");
    // Unknown arguments are collected and reported in this program's own words below.
    app.allow_extras();
    app.set_version_flag("--version", std::string("fraymind-sim ") + FRAYMIND_VERSION,
                         "Print the version and exit");
    app.set_help_flag("--help", "Print this help and exit");

    // A deque keeps every slot in place as options are added: CLI11 holds on to Values.
    std::deque<Collected> collected;
    for (const OptionSpec& spec : Options()) {
        Collected& slot = collected.emplace_back();
        slot.Spec = &spec;
        // Up to one value per occurrence, every occurrence kept: a missing value or a
        // repeated option is reported by SingleValue rather than in CLI11's wording.
        slot.Option = app.add_option(spec.Name, slot.Values, spec.Help)
                          ->type_name(spec.ValueName)
                          ->expected(0, 1)
                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }

    // "--" ends the options, as for any command; fraymind-sim takes nothing else, so whatever
    // follows it is refused here rather than read as options after all.
    int optionCount = argc;
    std::string afterOptions;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--") {
            optionCount = i;
            if (i + 1 < argc) afterOptions = argv[i + 1];
            break;
        }

    CommandLine command;
    try {
        app.parse(optionCount, argv);
    } catch (const CLI::CallForHelp&) {
        command.PrintOnly = true;
        command.Text = app.help();
        return command;
    } catch (const CLI::CallForVersion& e) {
        command.PrintOnly = true;
        command.Text = std::string(e.what()) + "\n";
        return command;
    } catch (const CLI::ParseError& e) {
        return Fail(e.what());
    }

    std::vector<std::string> errors;
    if (optionCount + 1 < argc)
        errors.push_back("unexpected argument " + Quoted(afterOptions) +
                         " after '--'; fraymind-sim takes options only");
    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty()) {
        const std::string& first = extras.front();
        if (first.starts_with("-"))
            errors.push_back("unknown option " + Quoted(first));
        else
            errors.push_back("unexpected argument " + Quoted(first) +
                             "; fraymind-sim takes options only");
    }
    std::vector<std::string> given;
    for (const Collected& raw : collected) {
        if (raw.Option->count() == 0) continue;
        given.push_back(raw.Spec->Name);
        if (raw.Spec->Flag) {
            if (raw.Option->count() > 1)
                errors.push_back(raw.Spec->Name + ": given more than once; expected it once");
            else if (!raw.Values.empty() && !raw.Values.front().empty())
                errors.push_back(raw.Spec->Name + ": takes no value, got " +
                                 Quoted(raw.Values.front()));
            else if (Result<void> parsed = raw.Spec->Parse("", command.Options); !parsed)
                errors.push_back(parsed.Error());
            continue;
        }
        if (raw.Spec->Repeatable) {
            if (Result<void> parsed = EachValue(raw, command.Options); !parsed)
                errors.push_back(parsed.Error());
            continue;
        }
        Result<std::string> value = SingleValue(raw);
        if (!value) {
            errors.push_back(value.Error());
            continue;
        }
        if (Result<void> parsed = raw.Spec->Parse(*value, command.Options); !parsed)
            errors.push_back(parsed.Error());
    }
    if (errors.empty()) CheckCombinations(command.Options, given, errors);
    if (!errors.empty()) return Fail(JoinLines(errors));
    return command;
}

Result<void> CheckOutputFile(const std::string& option, const std::string& path, bool whole) {
    const std::string prefix = option + ": cannot write " + Quoted(path) + ": ";
    const Result<fs::path> resolved = ResolveLinks(path);
    // Its refusals start with the path, which the prefix names already.
    if (!resolved) return Fail(prefix + resolved.Error().substr(path.size() + 2));
    const fs::path& target = *resolved;
    // The folder as the user wrote it, unless a link leads elsewhere.
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) parent = ".";
    if (fs::absolute(parent, ec).lexically_normal() != target.parent_path())
        parent = target.parent_path();
    const auto folderWritable = [&](const char* need) -> Result<void> {
        if (::access(target.parent_path().c_str(), W_OK | X_OK) != 0)
            return Fail(prefix + "the folder " + Quoted(parent.string()) + " is not writable" +
                        need + " (" + std::strerror(errno) + ")");
        return Success();
    };

    // The kind as the system finds it: a link in /proc (such as /dev/stdout) leads to a pipe
    // or a terminal that has no name to resolve to.
    const FileKind kind = KindOf(path);
    switch (kind) {
    case FileKind::Folder:
        return Fail(prefix + "it is a folder; expected a file name");
    case FileKind::Other:
        return Fail(prefix + "it is a block device or a socket; expected a regular file, a named "
                             "pipe or a character device");
    case FileKind::Regular:
    case FileKind::Stream:
        if (::access(path.c_str(), W_OK) != 0)
            return Fail(prefix + "the file is not writable (" + std::strerror(errno) + ")");
        if (whole && kind == FileKind::Regular)
            return folderWritable(", which replacing the file needs");
        return Success();
    case FileKind::Missing:
        break;
    }
    const fs::file_status parentStatus = fs::status(target.parent_path(), ec);
    if (!fs::exists(parentStatus))
        return Fail(prefix + "the folder " + Quoted(parent.string()) + " does not exist");
    if (!fs::is_directory(parentStatus))
        return Fail(prefix + Quoted(parent.string()) + " is not a folder");
    return folderWritable("");
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    // Neither or only one exists yet: compare where writes to them would land.
    const Result<fs::path> ra = ResolveLinks(a);
    const Result<fs::path> rb = ResolveLinks(b);
    return ra && rb && *ra == *rb;
}

Result<void> ValidateOptions(const RunOptions& options) {
    struct Named {
        const OptionSpec* Spec;
        const std::string* Path;
    };
    std::vector<Named> outputs;
    std::vector<Named> inputs;
    for (const OptionSpec& spec : Options()) {
        if (spec.OutputPath != nullptr) outputs.push_back({&spec, &(options.*spec.OutputPath)});
        if (spec.InputPath != nullptr) inputs.push_back({&spec, &(options.*spec.InputPath)});
    }
    std::vector<std::string> errors;
    for (const Named& output : outputs)
        if (!output.Path->empty())
            if (Result<void> check =
                    CheckOutputFile(output.Spec->Name, *output.Path, output.Spec->WrittenWhole);
                !check)
                errors.push_back(check.Error());
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            const std::string& a = *outputs[i].Path;
            const std::string& b = *outputs[j].Path;
            if (!a.empty() && !b.empty() && SameFile(a, b))
                errors.push_back(outputs[i].Spec->Name + " and " + outputs[j].Spec->Name +
                                 " name the same file " + Quoted(a) +
                                 "; expected two different files");
        }
    // A file that is read is read whole before the run starts, so an output that is written
    // only at the end may name it; any other output there would destroy it.
    for (const Named& input : inputs)
        if (!input.Path->empty())
            for (const Named& output : outputs)
                if (!output.Spec->MayReplaceInput && !output.Path->empty() &&
                    SameFile(*output.Path, *input.Path))
                    errors.push_back(input.Spec->Name + " and " + output.Spec->Name +
                                     " name the same file " + Quoted(*input.Path) +
                                     "; expected two different files");
    if (!errors.empty()) return Fail(JoinLines(errors));
    return Success();
}

} // namespace fraymind
