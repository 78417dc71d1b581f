#include "tournament/hall_of_fame.h"

#include <algorithm>

namespace fraymind {

HallOfFameEntry TakeHallOfFameEntry(const Run& run) {
    const World& world = run.GetWorld();
    HallOfFameEntry entry;
    // The change has not been counted yet: this is the number of the generation's record.
    entry.Generation = run.Generation() + 1;
    const std::size_t survivors =
        std::min(static_cast<std::size_t>(run.Settings().Evolution.Survivors), world.Bots.size());
    entry.Survivors.reserve(survivors);
    for (std::size_t i = 0; i < survivors; ++i) {
        const Bot& bot = *world.Bots[i];
        const std::span<const double> weights = bot.Brain.Weights();
        entry.Survivors.push_back(FamedBot{bot.Id, {weights.begin(), weights.end()}});
    }
    return entry;
}

void HallOfFameRecorder::GenerationFinished(const Run& run, const GenerationRecord&) {
    if (!Keep) {
        if (Added) Added(TakeHallOfFameEntry(run));
        return;
    }
    Fame.Entries.push_back(TakeHallOfFameEntry(run));
    if (Added) Added(Fame.Entries.back());
}

} // namespace fraymind
