// A population as it can be saved and loaded: every bot's id, survivor mark, crossover cut and
// network weights, and the counters that let evolution carry on from it.
#pragma once

#include <vector>

namespace fraymind {

/// One bot's inheritance.
struct BotGenome {
    int Id = 0;
    bool Survivor = false;
    /// Crossover cut of the crossing that made the bot, -1 for a bot not made by crossover.
    int CrossoverCut = -1;
    /// The network's weights in flat order.
    std::vector<double> Weights;

    friend bool operator==(const BotGenome&, const BotGenome&) = default;
};

struct Population {
    /// Generation changes since the run began (the window shows it + 1).
    int Generation = 0;
    /// Id of the next bot built; above every bot's Id.
    int NextBotId = 0;
    /// In ranking order, best first.
    std::vector<BotGenome> Bots;

    friend bool operator==(const Population&, const Population&) = default;
};

} // namespace fraymind
