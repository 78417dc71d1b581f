// fraymind-sim: evolves a population headless, from the terminal.
#include "cli/options.h"
#include "cli/runner.h"
#include "formats/population_file.h"
#include "formats/settings_file.h"
#include "run/run.h"
#ifdef FRAYMIND_PNG
#include "cli/png.h"
#endif
#include "common/clock_seed.h"

#include <cstdio>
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

    std::vector<std::string> errors;
    // --print-settings writes no file: the outputs are neither checked nor made.
    if (!options.PrintSettings)
        if (Result<void> valid = ValidateOptions(options); !valid) errors.push_back(valid.Error());
    // The settings and the population are read and checked whole before any file is created.
    Result<RunInputs> inputs = ReadRunInputs(options);
    if (!inputs) errors.push_back(inputs.Error());
#ifndef FRAYMIND_PNG
    if (!options.PngPath.empty() && !options.PrintSettings)
        errors.push_back("--png: this fraymind-sim was built without Qt, which draws the "
                         "picture; build with -DFRAYMIND_UI=ON");
#endif
    if (!errors.empty()) {
        std::string text;
        for (const auto& e : errors)
            text += (text.empty() ? "" : "\n") + e;
        PrintErrors(text);
        return ExitBadInput;
    }
    const RunSettings& settings = inputs->Settings;
    if (options.PrintSettings) {
        std::fputs(WriteSettingsToml(settings).c_str(), stdout);
        return ExitOk;
    }

    const std::uint32_t seed = options.Seed.value_or(ClockSeed());
    if (!options.Seed) std::fprintf(stderr, "seed: %u\n", seed);

    RunHooks hooks;
    if (inputs->Loaded) hooks.Start = [&](Run& run) { run.Load(*inputs->Loaded); };
    hooks.Finish = [&](Run& run) -> Result<void> {
        if (!options.SavePath.empty())
            if (Result<void> saved =
                    WithOption("--save", SavePopulationFile(run, options.SavePath));
                !saved)
                return saved;
#ifdef FRAYMIND_PNG
        if (!options.PngPath.empty())
            return WithOption("--png", WriteArenaPng(run.GetWorld(), options.PngPath));
#endif
        return Success();
    };
    const RunReport report =
        RunSimulation(options, settings, seed, hooks, stderr, ::isatty(STDERR_FILENO) == 1);
    if (!report.Error.empty()) std::fprintf(stderr, "fraymind-sim: %s\n", report.Error.c_str());
    std::fprintf(stderr, "fraymind-sim: %s\n", FormatSummary(report, seed).c_str());
    return report.ExitCode;
}
