// fraymind-sim: evolves a population headless, from the terminal.
#include "cli/maps.h"
#include "cli/options.h"
#include "cli/runner.h"
#include "formats/population_file.h"
#include "run/run.h"
#ifdef FRAYMIND_PNG
#include "cli/png.h"
#endif
#include "common/clock_seed.h"

#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace fraymind;

/// Each line of text as "fraymind-sim: LINE" on standard error, then where to find help.
void PrintErrors(const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::fprintf(stderr, "fraymind-sim: %s\n", text.substr(start, end - start).c_str());
        start = end + 1;
    }
    std::fputs("Run 'fraymind-sim --help' to see the options.\n", stderr);
}

/// Prefixes a refusal with the option it came from.
Result<void> WithOption(const char* option, Result<void> result) {
    if (result) return result;
    return Fail(std::string(option) + ": " + result.Error());
}

} // namespace

int main(int argc, char** argv) {
    Result<CommandLine> command = ParseCommandLine(argc, argv);
    if (!command) {
        PrintErrors(command.Error());
        return ExitBadInput;
    }
    if (command->PrintOnly) {
        std::fputs(command->Text.c_str(), stdout);
        return ExitOk;
    }
    const RunOptions& options = command->Options;
    const RunSettings settings = SettingsFor(options);

    std::vector<std::string> errors;
    if (Result<void> valid = ValidateOptions(options); !valid) errors.push_back(valid.Error());
    // The population is read and checked whole before any file is created.
    std::optional<Population> loaded;
    if (!options.LoadPath.empty()) {
        Result<Population> read = ReadPopulationFile(options.LoadPath, settings);
        if (read)
            loaded = std::move(*read);
        else
            errors.push_back("--load: " + read.Error());
    }
    // Without a run the bot to map is known now, and so is a --map-bot that names none.
    std::optional<MappedBot> inspected;
    if (loaded && options.InspectsOnly()) {
        Result<MappedBot> chosen = ChooseMappedBot(*loaded, settings, options);
        if (chosen)
            inspected = std::move(*chosen);
        else
            errors.push_back(chosen.Error());
    }
#ifndef FRAYMIND_PNG
    if (!options.PngPath.empty())
        errors.push_back("--png: this fraymind-sim was built without Qt, which draws the "
                         "picture; build with -DFRAYMIND_UI=ON");
    if (!options.MapPngPath.empty())
        errors.push_back("--map-png: this fraymind-sim was built without Qt, which draws the "
                         "picture; build with -DFRAYMIND_UI=ON");
#endif
    if (!errors.empty()) {
        std::string text;
        for (const auto& e : errors)
            text += (text.empty() ? "" : "\n") + e;
        PrintErrors(text);
        return ExitBadInput;
    }

    if (inspected) {
        const Result<void> written = WriteResponseMaps(
            *inspected, settings.World.Bot, settings.Arena.Width, settings.Arena.Height, options);
        if (!written) {
            std::fprintf(stderr, "fraymind-sim: %s\n", written.Error().c_str());
            return ExitRunFailed;
        }
        std::fprintf(stderr, "fraymind-sim: maps of bot %d, rank %d of %d in generation %d of %s\n",
                     inspected->Id, inspected->Rank, inspected->PopulationSize,
                     inspected->Generation, options.LoadPath.c_str());
        return ExitOk;
    }

    const std::uint32_t seed = options.Seed.value_or(ClockSeed());
    if (!options.Seed) std::fprintf(stderr, "seed: %u\n", seed);

    RunHooks hooks;
    if (loaded) hooks.Start = [&](Run& run) { run.Load(*loaded); };
    hooks.Finish = [&](Run& run) -> Result<void> {
        if (!options.SavePath.empty())
            if (Result<void> saved =
                    WithOption("--save", SavePopulationFile(run, options.SavePath));
                !saved)
                return saved;
#ifdef FRAYMIND_PNG
        if (!options.PngPath.empty())
            if (Result<void> drawn =
                    WithOption("--png", WriteArenaPng(run.GetWorld(), options.PngPath));
                !drawn)
                return drawn;
#endif
        return WriteResponseMapsOfRun(run, options);
    };
    const RunReport report =
        RunSimulation(options, seed, hooks, stderr, ::isatty(STDERR_FILENO) == 1);
    if (!report.Error.empty()) std::fprintf(stderr, "fraymind-sim: %s\n", report.Error.c_str());
    std::fprintf(stderr, "fraymind-sim: %s\n", FormatSummary(report, seed).c_str());
    return report.ExitCode;
}
