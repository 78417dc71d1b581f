// Every constant of the model in one place: the arena, the rules of the world and the rules
// of evolution. The defaults are the model's own values; a run holds one copy that never
// changes while it runs.
#pragma once

#include "evolution/settings.h"
#include "sim/settings.h"

namespace fraymind {

/// The range of each side of the arena, pixels.
constexpr int MinArenaSide = 30;
constexpr int MaxArenaSide = 16384;

/// The arena's size when a run starts; the window sets it from its view instead.
struct ArenaSettings {
    int Width = 796;  ///< pixels
    int Height = 695; ///< pixels

    friend bool operator==(const ArenaSettings&, const ArenaSettings&) = default;
};

struct RunSettings {
    ArenaSettings Arena;
    WorldSettings World;
    EvolutionSettings Evolution;

    friend bool operator==(const RunSettings&, const RunSettings&) = default;
};

} // namespace fraymind
