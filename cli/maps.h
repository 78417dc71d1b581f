// The response maps of one bot as files: a CSV grid for people who plot in their own tools
// and, where Qt is built, a PNG picture of the two charts.
#pragma once

#include "cli/options.h"
#include "cli/output_file.h"
#include "numerics/neural_network.h"
#include "run/population.h"
#include "run/result.h"
#include "sim/response_map.h"

#include <string>
#include <vector>

namespace fraymind {

class Run;
struct RunSettings;

/// The bot whose maps are written, and where it stands.
struct MappedBot {
    int Id = 0;
    int Rank = 0;           ///< 1 for the best-ranked
    int PopulationSize = 0; ///< bots in the ranking
    int Generation = 0;     ///< as the window shows it: generation changes + 1
    NeuralNetwork Network;
};

/// The bot of the run's population that options ask for: the one with --map-bot's id, or the
/// best-ranked. A refusal names --map-bot and the ids there are.
Result<MappedBot> ChooseMappedBot(const Run& run, const RunOptions& options);
/// The same from a population read from a file, its bots built with settings' network.
Result<MappedBot> ChooseMappedBot(const Population& population, const RunSettings& settings,
                                  const RunOptions& options);

/// The CSV grid: a header line, then one line per cell, row by row from the nearest and
/// within a row from the left, with the network's two inputs in 17 significant digits and
/// the turn and speed in 9, so that every value reads back exactly.
std::string ResponseMapCsv(const ResponseMap& map);

/// The heading of the picture: which bot, where it stands, in which arena.
std::string MapHeading(const MappedBot& bot, int arenaWidth, int arenaHeight);

/// The two map files, opened with the other outputs before the run.
struct MapOutputs {
    WholeOutputFile Csv;
    WholeOutputFile Png;
};

/// Computes the maps of bot at options' size and writes the files options ask for, in an
/// arena of the given size under rules. Returns one message per file that failed, naming the
/// option and the file.
std::vector<std::string> WriteResponseMaps(const MappedBot& bot, const BotSettings& rules,
                                           int arenaWidth, int arenaHeight,
                                           const RunOptions& options, MapOutputs& files);
/// The maps that options ask for of a bot of run as it stands; nothing when none are. A
/// --map-bot that names no bot of the run fails every map file asked for.
std::vector<std::string> WriteResponseMapsOfRun(const Run& run, const RunOptions& options,
                                                MapOutputs& files);

} // namespace fraymind
