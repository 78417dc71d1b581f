// fraymind-sim: evolves a population headless, from the terminal.
#include "cli/interrupt.h"
#include "cli/maps.h"
#include "cli/options.h"
#include "cli/output_file.h"
#include "cli/pictures.h"
#include "cli/runner.h"
#include "common/clock_seed.h"
#include "formats/file_io.h"
#include "formats/population_file.h"
#include "formats/settings_file.h"
#include "run/run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace fraymind;

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

/// Each line of text as "fraymind-sim: LINE" on standard error.
void PrintMessages(const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::fprintf(stderr, "fraymind-sim: %s\n", text.substr(start, end - start).c_str());
        start = end + 1;
    }
}

/// A refusal of the command line: its lines, then where to find help.
void PrintErrors(const std::string& text) {
    PrintMessages(text);
    std::fputs("Run 'fraymind-sim --help' to see the options.\n", stderr);
}

/// Writes text to standard output whole; false, with a message, when it cannot be written
/// (a full disk, a closed pipe).
bool PrintToStandardOutput(const std::string& text) {
    const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (written) return true;
    std::fprintf(stderr, "fraymind-sim: cannot write to standard output: %s\n",
                 std::strerror(errno));
    return false;
}

/// The counters of the population the run will start from.
struct StartCounters {
    int Generation = 0;
    int NextBotId = 0;
};

} // namespace

int main(int argc, char** argv) {
    // A reader that goes away makes a write fail with EPIPE, reported like any write error,
    // instead of ending the program silently before the other outputs are written.
    std::signal(SIGPIPE, SIG_IGN);

    Result<CommandLine> command = ParseCommandLine(argc, argv);
    if (!command) {
        PrintErrors(command.Error());
        return ExitBadInput;
    }
    if (command->PrintOnly) return PrintToStandardOutput(command->Text) ? ExitOk : ExitRunFailed;
    const RunOptions& options = command->Options;

    std::vector<std::string> errors;
    // --print-settings writes no file: the outputs are neither checked nor made.
    if (!options.PrintSettings)
        if (Result<void> valid = ValidateOptions(options); !valid) errors.push_back(valid.Error());
    // The settings and the population are read and checked whole before any file is created.
    Result<RunInputs> inputs = ReadRunInputs(options);
    if (!inputs) errors.push_back(inputs.Error());
    std::optional<MappedBot> inspected;
    if (inputs && !options.PrintSettings) {
        const RunSettings& settings = inputs->Settings;
        const std::optional<Population>& loaded = inputs->Loaded;
        // Without a run the bot to map is known now, and so is a --map-bot that names none.
        if (loaded && options.InspectsOnly()) {
            Result<MappedBot> chosen = ChooseMappedBot(*loaded, settings, options);
            if (chosen)
                inspected = std::move(*chosen);
            else
                errors.push_back(chosen.Error());
        }
        // A run that could outgrow what a population file holds would lose its end.
        const StartCounters start = loaded ? StartCounters{loaded->Generation, loaded->NextBotId}
                                           : StartCounters{0, settings.Evolution.PopulationSize};
        if (!options.SavePath.empty())
            if (Result<void> room =
                    CheckRoomToGrow(start.Generation, start.NextBotId,
                                    MaxGenerationChanges(options, settings), settings);
                !room)
                errors.push_back("--save: " + room.Error() +
                                 "; ask for fewer generations with --generations");
    }
#ifndef FRAYMIND_PNG
    if (!options.PngPath.empty() && !options.PrintSettings)
        errors.push_back("--png: this fraymind-sim was built without Qt, which draws the "
                         "picture; build with -DFRAYMIND_UI=ON");
    if (!options.MapPngPath.empty() && !options.PrintSettings)
        errors.push_back("--map-png: this fraymind-sim was built without Qt, which draws the "
                         "picture; build with -DFRAYMIND_UI=ON");
#else
    // The pictures are drawn by a module loaded only for them; one that cannot be loaded is
    // known before any file is made.
    const bool drawsPictures = !options.PngPath.empty() || !options.MapPngPath.empty();
    if (errors.empty() && drawsPictures && !options.PrintSettings)
        if (Result<void> pictures = LoadPictures(); !pictures)
            errors.push_back((options.PngPath.empty() ? "--map-png: " : "--png: ") +
                             pictures.Error());
#endif
    if (!errors.empty()) {
        PrintErrors(JoinLines(errors));
        return ExitBadInput;
    }
    const RunSettings& settings = inputs->Settings;
    if (options.PrintSettings)
        return PrintToStandardOutput(WriteSettingsToml(settings)) ? ExitOk : ExitRunFailed;

    // Named pipes and devices first: opening them creates nothing, and a pipe that no
    // program reads is still refused before any file is made.
    StreamOutputs streams;
    WholeOutputFile save;
    WholeOutputFile png;
    MapOutputs maps;
    struct Opening {
        std::function<bool()> Open;
        std::function<std::string()> Error;
        const std::string* Path;
    };
    const std::vector<Opening> openings = {
        {[&] { return streams.Trace.Open("--trace", options.TracePath); },
         [&] { return streams.Trace.Error(); }, &options.TracePath},
        {[&] { return streams.Stats.Open("--stats", options.StatsPath); },
         [&] { return streams.Stats.Error(); }, &options.StatsPath},
        {[&] { return save.Open("--save", options.SavePath); }, [&] { return save.Error(); },
         &options.SavePath},
        {[&] { return png.Open("--png", options.PngPath); }, [&] { return png.Error(); },
         &options.PngPath},
        {[&] { return maps.Csv.Open("--map-csv", options.MapCsvPath); },
         [&] { return maps.Csv.Error(); }, &options.MapCsvPath},
        {[&] { return maps.Png.Open("--map-png", options.MapPngPath); },
         [&] { return maps.Png.Error(); }, &options.MapPngPath},
    };
    for (const bool special : {true, false})
        for (const Opening& output : openings) {
            if (output.Path->empty() || (KindOf(*output.Path) == FileKind::Stream) != special)
                continue;
            if (output.Open()) continue;
            // Before the run a special file is refused like any bad output; a regular one
            // that passed the checks and still fails is a failed write.
            if (!special) {
                PrintMessages(output.Error());
                return ExitRunFailed;
            }
            PrintErrors(output.Error());
            return ExitBadInput;
        }

    if (inspected) {
        const std::vector<std::string> failed =
            WriteResponseMaps(*inspected, settings.World.Bot, settings.Arena.Width,
                              settings.Arena.Height, options, maps);
        if (!failed.empty()) {
            PrintMessages(JoinLines(failed));
            return ExitRunFailed;
        }
        std::fprintf(stderr, "fraymind-sim: maps of bot %d, rank %d of %d in generation %d of %s\n",
                     inspected->Id, inspected->Rank, inspected->PopulationSize,
                     inspected->Generation, options.LoadPath.c_str());
        return ExitOk;
    }

    const std::uint32_t seed = options.Seed.value_or(ClockSeed());
    if (!options.Seed) std::fprintf(stderr, "seed: %u\n", seed);

    CatchInterrupts();
    RunHooks hooks;
    hooks.Stop = &InterruptRequested();
    if (inputs->Loaded) hooks.Start = [&](Run& run) { run.Load(*inputs->Loaded); };
    hooks.Finish = [&](Run& run) {
        std::vector<std::string> failed;
        if (!options.SavePath.empty()) {
            Result<std::string> document = PopulationDocument(run);
            if (!document) save.Fail(document.Error());
            if (!document || !save.Write(*document)) failed.push_back(save.Error());
        }
        if (!options.PngPath.empty()) {
            Result<std::string> picture = EncodeArenaPng(run.GetWorld());
            if (!picture) png.Fail(picture.Error());
            if (!picture || !png.Write(*picture)) failed.push_back(png.Error());
        }
        for (std::string& failure : WriteResponseMapsOfRun(run, options, maps))
            failed.push_back(std::move(failure));
        return failed;
    };
    RunReport report;
    try {
        report = RunSimulation(options, settings, seed, hooks, streams, stderr,
                               ::isatty(STDERR_FILENO) == 1);
    } catch (const std::bad_alloc&) {
        // The last resort: a message and a failure status rather than an abort.
        PrintMessages("out of memory; the run was abandoned");
        return ExitRunFailed;
    }
    if (!report.Errors.empty()) PrintMessages(JoinLines(report.Errors));
    if (report.Stopped)
        std::fprintf(stderr,
                     "fraymind-sim: interrupted by %s: stopped after %lld steps, every output "
                     "completed\n",
                     InterruptSignal() == SIGINT ? "SIGINT" : "SIGTERM",
                     static_cast<long long>(report.Steps));
    std::fprintf(stderr, "fraymind-sim: %s\n", FormatSummary(report, seed).c_str());
    if (report.ExitCode == ExitOk && report.Stopped) return ExitStatusForSignal(InterruptSignal());
    return report.ExitCode;
}
