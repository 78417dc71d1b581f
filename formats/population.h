// The population file: a world's bots (ids, survivor marks, cut points, network weights)
// and its counters as a small JSON document, so that a run can be saved, moved between the
// window and the headless runner, and resumed.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TWorld;

constexpr std::string_view PopulationFormatName = "fraymind-population";
constexpr int PopulationFormatVersion = 1;
/// Weights of one bot's network, in the network's flat order.
constexpr int PopulationWeightCount = 42;
constexpr int MinPopulationBots = 6;
constexpr int MaxPopulationBots = 20;
/// Largest generation, id or next id a file may hold; far above any real run and far
/// enough below the 32-bit limit that generation changes after loading cannot overflow.
constexpr int MaxPopulationCounter = 1'000'000'000;
/// A population file is some 20 KB; anything much larger is not one.
constexpr std::size_t MaxPopulationFileBytes = 4 * 1024 * 1024;

/// One bot as the file holds it.
struct TBotRecord {
    /// Unique among the bots, 0..MaxPopulationCounter.
    int Id = 0;
    /// Survived the last generation change.
    bool Elite = false;
    /// Cut index of the crossing that made the bot, or -1 for a bot of the start command.
    int CrossPoint = -1;
    /// The network's weights in flat order.
    std::array<double, PopulationWeightCount> Weights{};

    friend bool operator==(const TBotRecord&, const TBotRecord&) = default;
};

/// A whole population as the file holds it.
struct TPopulation {
    /// The world's Generation: generation changes since the start (the window shows it + 1).
    int Generation = 0;
    /// Id of the next bot built; above every bot's Id.
    int NextBotId = 0;
    /// In the world's Bots order.
    std::vector<TBotRecord> Bots;

    friend bool operator==(const TPopulation&, const TPopulation&) = default;
};

/// A population read from outside, or why there is none.
struct TPopulationRead {
    /// Set exactly when Error is empty; it has passed CheckPopulation.
    std::optional<TPopulation> Population;
    /// What is wrong, naming the field (and the bot) at fault.
    std::string Error;
};

/// The world's bots and counters as they are now.
TPopulation CapturePopulation(const TWorld& world);

/// Empty when population may be written and loaded; otherwise the first rule it breaks:
/// 6 to 20 bots, ids unique and in range, NextBotId above every id, cut points -1 or one
/// the generation change makes, finite weights, Generation in range.
std::string CheckPopulation(const TPopulation& population);

/// The JSON document: one bot per line, weights with 17 significant digits so that they
/// read back bit for bit. Independent of the C locale.
std::string WritePopulationJson(const TPopulation& population);

/// Reads a document written by WritePopulationJson (or by hand), checking all of it before
/// returning anything: size, syntax, every field's type and range, and CheckPopulation.
TPopulationRead ParsePopulationJson(std::string_view text);

/// Replaces the world's population with a checked one, as the start command would start a
/// run: the old bots are destroyed; one bot per record is built in file order with its id
/// (with its usual random draws), gets the weights, then CrossPoint and Elite; Generation and
/// NextBotId are set, the timer is switched on and StartRound begins a fresh generation.
/// The world's arena size must be set.
void ApplyPopulation(TWorld& world, const TPopulation& population);

/// Reads and checks a population file. Errors begin with the file name.
TPopulationRead ReadPopulationFile(const std::filesystem::path& path);

/// Reads and checks path, then applies it to world. On any fault the world is untouched and
/// the result names the file and the fault; empty on success.
std::string LoadPopulationFile(TWorld& world, const std::filesystem::path& path);

/// Writes the world's population to path atomically. Empty on success, otherwise the file
/// name and the reason. A world without a population (before the start) writes nothing.
std::string SavePopulationFile(const TWorld& world, const std::filesystem::path& path);
