// fraymind-sim: evolves a population headless, from the terminal.
#include "cli/options.h"
#include "cli/runner.h"
#include "formats/population.h"
#ifdef FRAYMIND_PNG
#include "cli/png.h"
#endif
#include "sim/world.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

void PrintErrors(const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::fprintf(stderr, "fraymind-sim: %s\n", text.substr(start, end - start).c_str());
        start = end + 1;
    }
    std::fputs("Run 'fraymind-sim --help' to see the options.\n", stderr);
}

/// A seed when none was given: the clock's nanoseconds, folded to 32 bits.
std::uint32_t ClockSeed() {
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
}

} // namespace

int main(int argc, char** argv) {
    const TParseResult parsed = ParseCommandLine(argc, argv);
    if (!parsed.Run) {
        std::fputs(parsed.Out.c_str(), stdout);
        if (!parsed.Err.empty()) PrintErrors(parsed.Err);
        return parsed.ExitCode;
    }
    const TRunOptions& options = parsed.Options;
    std::vector<std::string> errors = ValidateOptions(options);
    // The population is read and checked whole before any file is created.
    TPopulationRead loaded;
    if (!options.LoadPath.empty()) {
        loaded = ReadPopulationFile(options.LoadPath);
        if (!loaded.Population) errors.push_back("--load: " + loaded.Error);
    }
#ifndef FRAYMIND_PNG
    if (!options.PngPath.empty())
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

    const std::uint32_t seed = options.Seed.value_or(ClockSeed());
    if (!options.Seed) std::fprintf(stderr, "seed: %u\n", seed);

    TRunHooks hooks;
    if (loaded.Population)
        hooks.Start = [&](TWorld& world) { ApplyPopulation(world, *loaded.Population); };
    if (!options.SavePath.empty())
        hooks.Finish = [&](TWorld& world) {
            const std::string error = SavePopulationFile(world, options.SavePath);
            return error.empty() ? error : "--save: " + error;
        };
#ifdef FRAYMIND_PNG
    if (!options.PngPath.empty())
        hooks.Finish = [&, save = hooks.Finish](TWorld& world) {
            if (save)
                if (std::string error = save(world); !error.empty()) return error;
            const std::string error = WriteArenaPng(world, options.PngPath);
            return error.empty() ? error : "--png: " + error;
        };
#endif
    const TRunReport report =
        RunSimulation(options, seed, hooks, stderr, ::isatty(STDERR_FILENO) == 1);
    if (!report.Error.empty()) std::fprintf(stderr, "fraymind-sim: %s\n", report.Error.c_str());
    std::fprintf(stderr, "fraymind-sim: %s\n", FormatSummary(report, seed).c_str());
    return report.ExitCode;
}
