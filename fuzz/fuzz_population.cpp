// Feeds arbitrary bytes to the population reader. Beyond not crashing, whatever it accepts
// must pass the population check, write back to a document that reads to the same record,
// and load into a world that then holds exactly that population.
#include "formats/population.h"
#include "sim/world.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {
void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_population: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TPopulationRead read = ParsePopulationJson(text);
    Require(read.Population.has_value() == read.Error.empty(),
            "a result must hold either a population or an error");
    if (!read.Population) return 0;

    const TPopulation& population = *read.Population;
    Require(CheckPopulation(population).empty(), "an accepted population fails the check");
    const TPopulationRead again = ParsePopulationJson(WritePopulationJson(population));
    Require(again.Population && *again.Population == population,
            "an accepted population does not survive writing and reading");

    TWorld world(1);
    world.SetArenaSize(200, 150);
    ApplyPopulation(world, population);
    Require(CapturePopulation(world) == population, "the loaded world differs from the file");
    return 0;
}
