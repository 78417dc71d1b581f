#include "formats/population_file.h"

#include "formats/file_io.h"
#include "formats/json_text.h"
#include "formats/population_json.h"
#include "formats/settings_file.h"
#include "formats/settings_json.h"
#include "run/run.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace fraymind {

namespace {
using nlohmann::json;

/// "-1 or one of the cut points 3, 6, ..." for the network of settings.
std::string CutPointList(const RunSettings& settings) {
    std::string list = "-1 or one of the cut points ";
    bool first = true;
    for (const int cut : settings.World.Network.CrossoverCuts()) {
        list += (first ? "" : ", ") + std::to_string(cut);
        first = false;
    }
    return list;
}

std::string BotCountMessage(std::size_t count, const RunSettings& settings) {
    return "has " + std::to_string(count) + " bots; a population has " +
           std::to_string(settings.Evolution.Survivors) + " to " +
           std::to_string(settings.Evolution.PopulationSize);
}

std::string Shown(const json& value) {
    return ShownJson(value);
}

constexpr std::string_view PopulationKind = "a Fraymind population file";

} // namespace

std::string BotLabel(std::size_t index) {
    return "bots[" + std::to_string(index) + "]";
}

std::string BotLabel(std::size_t index, int id) {
    return BotLabel(index) + " (id " + std::to_string(id) + ")";
}

std::string RangeMessage(const std::string& field, int min, const std::string& got) {
    return "\"" + field + "\" must be a whole number from " + std::to_string(min) + " to " +
           std::to_string(MaxPopulationCounter) + ", got " + got;
}

Result<void> ReadBotGenome(const json& value, std::size_t index, const RunSettings& settings,
                           BotGenome& bot, std::span<const std::string_view> moreFields) {
    if (!value.is_object())
        return Fail(BotLabel(index) + " must be an object, got " + Shown(value));
    for (const auto& [key, member] : value.items()) {
        const bool known = key == "id" || key == "elite" || key == "cross" || key == "weights" ||
                           std::find(moreFields.begin(), moreFields.end(), key) != moreFields.end();
        if (!known)
            return Fail(BotLabel(index) + ": unknown field \"" + Printable(key, QuotedJsonLength) +
                        "\"");
    }
    for (const char* key : {"id", "elite", "cross", "weights"})
        if (!value.contains(key)) return Fail(BotLabel(index) + ": missing field \"" + key + "\"");

    const std::optional<int> id = ReadJsonInt(value["id"], 0, MaxPopulationCounter);
    if (!id) return Fail(BotLabel(index) + ": " + RangeMessage("id", 0, Shown(value["id"])));
    bot.Id = *id;
    const std::string label = BotLabel(index, bot.Id);

    if (!value["elite"].is_boolean())
        return Fail(label + ": \"elite\" must be true or false, got " + Shown(value["elite"]));
    bot.Survivor = value["elite"].get<bool>();

    const std::size_t weightCount = static_cast<std::size_t>(settings.World.Network.WeightCount());
    const std::optional<int> cross = ReadJsonInt(value["cross"], -1, static_cast<int>(weightCount));
    if (!cross)
        return Fail(label + ": \"cross\" must be " + CutPointList(settings) + ", got " +
                    Shown(value["cross"]));
    bot.CrossoverCut = *cross;

    const json& weights = value["weights"];
    if (!weights.is_array())
        return Fail(label + ": \"weights\" must be an array of " + std::to_string(weightCount) +
                    " numbers, got " + Shown(weights));
    if (weights.size() != weightCount)
        return Fail(label + ": has " + std::to_string(weights.size()) + " weights; a bot has " +
                    std::to_string(weightCount));
    bot.Weights.resize(weightCount);
    for (std::size_t k = 0; k < weights.size(); ++k) {
        if (!weights[k].is_number())
            return Fail(label + ": weights[" + std::to_string(k) + "] must be a number, got " +
                        Shown(weights[k]));
        bot.Weights[k] = weights[k].get<double>();
    }
    return Success();
}

namespace {

/// "1 hidden layer of 8 neurons (42 weights)": a network's shape, for messages.
std::string ShapeText(const NetworkSettings& network) {
    const std::string weights = " (" + std::to_string(network.WeightCount()) + " weights)";
    if (network.HiddenLayers == 0) return "no hidden layer" + weights;
    return std::to_string(network.HiddenLayers) +
           (network.HiddenLayers == 1 ? " hidden layer of " : " hidden layers of ") +
           std::to_string(network.NeuronsPerHidden) + " neurons" + weights;
}

std::string ShapeMessage(const NetworkSettings& file, const NetworkSettings& inForce) {
    return "the networks in the file have " + ShapeText(file) +
           ", but the settings in force ask for " + ShapeText(inForce);
}

} // namespace

std::string RecordLabel(std::size_t index) {
    return "history[" + std::to_string(index) + "]";
}

/// The fields of a history record, in the order of the file's arrays and the stats file.
constexpr const char* RecordFields =
    "generation, steps, best score, mean score, survivors' mean score, hits, respawns";

namespace {
Result<void> ReadRecord(const json& value, std::size_t index, GenerationRecord& record) {
    const std::string label = RecordLabel(index);
    if (!value.is_array() || value.size() != 7)
        return Fail(label + " must be an array of 7 numbers (" + RecordFields + "), got " +
                    Shown(value));
    struct WholeField {
        const char* Name;
        int GenerationRecord::*Field;
        int Min;
        int Max;
        std::size_t At;
    };
    for (const WholeField& f :
         {WholeField{"generation", &GenerationRecord::Generation, 1, MaxPopulationCounter, 0},
          WholeField{"steps", &GenerationRecord::Steps, 1, std::numeric_limits<int>::max(), 1},
          WholeField{"hits", &GenerationRecord::Hits, 0, std::numeric_limits<int>::max(), 5},
          WholeField{"respawns", &GenerationRecord::Respawns, 0, std::numeric_limits<int>::max(),
                     6}}) {
        const std::optional<int> v = ReadJsonInt(value[f.At], f.Min, f.Max);
        if (!v)
            return Fail(label + ": " + f.Name + " must be a whole number from " +
                        std::to_string(f.Min) + " to " + std::to_string(f.Max) + ", got " +
                        Shown(value[f.At]));
        record.*f.Field = *v;
    }
    struct RealField {
        const char* Name;
        double GenerationRecord::*Field;
        std::size_t At;
    };
    for (const RealField& f :
         {RealField{"best score", &GenerationRecord::BestScore, 2},
          RealField{"mean score", &GenerationRecord::MeanScore, 3},
          RealField{"survivors' mean score", &GenerationRecord::SurvivorMeanScore, 4}}) {
        if (!value[f.At].is_number())
            return Fail(label + ": " + f.Name + " must be a number, got " + Shown(value[f.At]));
        record.*f.Field = value[f.At].get<double>();
    }
    return Success();
}
} // namespace

Result<std::vector<GenerationRecord>> ReadHistoryJson(const json& history) {
    if (!history.is_array()) return Fail("\"history\" must be an array, got " + Shown(history));
    if (history.size() > MaxHistoryRecords)
        return Fail("\"history\" has " + std::to_string(history.size()) +
                    " records; a file keeps at most " + std::to_string(MaxHistoryRecords));
    std::vector<GenerationRecord> records(history.size());
    for (std::size_t i = 0; i < history.size(); ++i)
        if (Result<void> read = ReadRecord(history[i], i, records[i]); !read)
            return Fail(read.Error());
    return records;
}

Result<RunSettings> ReadSettingsObject(const json& settings) {
    Result<std::vector<SettingChange>> changes = ReadSettingsJson(settings, "");
    if (!changes) return Fail("\"settings\": " + changes.Error());
    Result<RunSettings> read = ApplySettingChanges(RunSettings{}, *changes);
    if (!read) return Fail("\"settings\": " + read.Error());
    return read;
}

void AppendHistoryJson(std::string& out, const std::vector<GenerationRecord>& history) {
    out += "  \"history\": [";
    for (std::size_t i = 0; i < history.size(); ++i) {
        const GenerationRecord& r = history[i];
        out += i == 0 ? "\n    [" : ",\n    [";
        out += std::to_string(r.Generation) + ", " + std::to_string(r.Steps) + ", " +
               FormatExactDouble(r.BestScore) + ", " + FormatExactDouble(r.MeanScore) + ", " +
               FormatExactDouble(r.SurvivorMeanScore) + ", " + std::to_string(r.Hits) + ", " +
               std::to_string(r.Respawns) + "]";
    }
    out += history.empty() ? "],\n" : "\n  ],\n";
}

namespace {

/// The document's version, once it is known to be a population file of a version read here.
Result<int> DocumentVersion(const json& doc) {
    if (!doc.is_object())
        return Fail("not a Fraymind population file: the document is not a JSON object");
    if (!doc.contains("format"))
        return Fail("not a Fraymind population file: there is no \"format\" field");
    if (!doc["format"].is_string() || doc["format"].get<std::string>() != PopulationFormatName)
        return Fail("not a Fraymind population file: \"format\" is " + Shown(doc["format"]) +
                    ", expected \"" + std::string(PopulationFormatName) + "\"");
    if (!doc.contains("version")) return Fail("missing field \"version\"");
    const std::optional<int> version =
        ReadJsonInt(doc["version"], 0, std::numeric_limits<int>::max());
    if (!version || *version < 1 || *version > PopulationFormatVersion)
        return Fail("unsupported version " + Shown(doc["version"]) +
                    "; this program reads versions 1 and " +
                    std::to_string(PopulationFormatVersion));
    return *version;
}

/// The settings the population was evolved under: the file's own, checked as a settings file
/// is, or the defaults for version 1.
Result<RunSettings> DocumentSettings(const json& doc, int version) {
    if (version < 2) return RunSettings{};
    if (!doc.contains("settings")) return Fail("missing field \"settings\"");
    return ReadSettingsObject(doc["settings"]);
}

Result<Population> ReadDocument(const json& doc, const RunSettings& settings) {
    Result<int> version = DocumentVersion(doc);
    if (!version) return Fail(version.Error());
    const std::string key =
        *version == 1 ? UnknownKey(doc, {"format", "version", "generation", "next_bot_id", "bots"})
                      : UnknownKey(doc, {"format", "version", "generation", "next_bot_id",
                                         "settings", "history", "bots"});
    if (!key.empty()) return Fail("unknown field \"" + Printable(key, QuotedJsonLength) + "\"");
    for (const char* field : {"generation", "next_bot_id", "settings", "history", "bots"}) {
        const bool newField =
            std::string_view(field) == "settings" || std::string_view(field) == "history";
        if ((*version >= 2 || !newField) && !doc.contains(field))
            return Fail(std::string("missing field \"") + field + "\"");
    }

    Population population;
    const std::optional<int> generation = ReadJsonInt(doc["generation"], 0, MaxPopulationCounter);
    if (!generation) return Fail(RangeMessage("generation", 0, Shown(doc["generation"])));
    population.Generation = *generation;
    const std::optional<int> nextId = ReadJsonInt(doc["next_bot_id"], 0, MaxPopulationCounter);
    if (!nextId) return Fail(RangeMessage("next_bot_id", 0, Shown(doc["next_bot_id"])));
    population.NextBotId = *nextId;

    Result<RunSettings> own = DocumentSettings(doc, *version);
    if (!own) return Fail(own.Error());
    population.Settings = *own;
    if (!population.Settings.World.Network.SameShape(settings.World.Network))
        return Fail(ShapeMessage(population.Settings.World.Network, settings.World.Network));

    if (*version >= 2) {
        Result<std::vector<GenerationRecord>> history = ReadHistoryJson(doc["history"]);
        if (!history) return Fail(history.Error());
        population.History = std::move(*history);
    }

    const json& bots = doc["bots"];
    if (!bots.is_array()) return Fail("\"bots\" must be an array, got " + Shown(bots));
    if (bots.size() < static_cast<std::size_t>(settings.Evolution.Survivors) ||
        bots.size() > static_cast<std::size_t>(settings.Evolution.PopulationSize))
        return Fail(BotCountMessage(bots.size(), settings));
    population.Bots.resize(bots.size());
    for (std::size_t i = 0; i < bots.size(); ++i)
        if (Result<void> read = ReadBotGenome(bots[i], i, settings, population.Bots[i], {}); !read)
            return Fail(read.Error());
    if (Result<void> check = CheckPopulation(population, settings); !check)
        return Fail(check.Error());
    return population;
}

} // namespace

Result<void> CheckPopulation(const Population& population, const RunSettings& settings) {
    if (Result<void> own = CheckSettings(population.Settings); !own)
        return Fail("\"settings\": " + own.Error());
    if (!population.Settings.World.Network.SameShape(settings.World.Network))
        return Fail(ShapeMessage(population.Settings.World.Network, settings.World.Network));
    const std::size_t count = population.Bots.size();
    if (count < static_cast<std::size_t>(settings.Evolution.Survivors) ||
        count > static_cast<std::size_t>(settings.Evolution.PopulationSize))
        return Fail(BotCountMessage(count, settings));
    if (population.Generation < 0 || population.Generation > MaxPopulationCounter)
        return Fail(RangeMessage("generation", 0, std::to_string(population.Generation)));
    if (population.NextBotId < 0 || population.NextBotId > MaxPopulationCounter)
        return Fail(RangeMessage("next_bot_id", 0, std::to_string(population.NextBotId)));

    const std::vector<int> cuts = settings.World.Network.CrossoverCuts();
    const std::size_t weightCount = static_cast<std::size_t>(settings.World.Network.WeightCount());
    std::map<int, std::size_t> firstWithId;
    for (std::size_t i = 0; i < count; ++i) {
        const BotGenome& bot = population.Bots[i];
        if (bot.Id < 0 || bot.Id > MaxPopulationCounter)
            return Fail(BotLabel(i) + ": " + RangeMessage("id", 0, std::to_string(bot.Id)));
        const std::string label = BotLabel(i, bot.Id);
        if (const auto [it, fresh] = firstWithId.emplace(bot.Id, i); !fresh)
            return Fail(label + ": id " + std::to_string(bot.Id) + " is already used by " +
                        BotLabel(it->second));
        if (bot.CrossoverCut != -1 &&
            std::find(cuts.begin(), cuts.end(), bot.CrossoverCut) == cuts.end())
            return Fail(label + ": \"cross\" must be " + CutPointList(settings) + ", got " +
                        std::to_string(bot.CrossoverCut));
        if (bot.Weights.size() != weightCount)
            return Fail(label + ": has " + std::to_string(bot.Weights.size()) +
                        " weights; a bot has " + std::to_string(weightCount));
        for (std::size_t k = 0; k < bot.Weights.size(); ++k)
            if (!std::isfinite(bot.Weights[k]))
                return Fail(label + ": weights[" + std::to_string(k) +
                            "] is not a finite number (" + FormatDouble(bot.Weights[k], 0) + ")");
    }
    const auto highest = std::prev(firstWithId.end());
    if (population.NextBotId <= highest->first)
        return Fail("\"next_bot_id\" is " + std::to_string(population.NextBotId) +
                    ", but it must be above every id and " + BotLabel(highest->second) +
                    " has id " + std::to_string(highest->first));

    const std::vector<GenerationRecord>& history = population.History;
    if (history.size() > MaxHistoryRecords)
        return Fail("\"history\" has " + std::to_string(history.size()) +
                    " records; a file keeps at most " + std::to_string(MaxHistoryRecords));
    int previous = 0;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const GenerationRecord& record = history[i];
        const std::string label = RecordLabel(i);
        // The records of a run count up to the generation changes it has made.
        if (record.Generation <= previous || record.Generation > population.Generation)
            return Fail(label + ": generation " + std::to_string(record.Generation) +
                        " must be above " + std::to_string(previous) + " (the record before) " +
                        "and at most " + std::to_string(population.Generation) +
                        " (\"generation\")");
        previous = record.Generation;
        if (record.Steps < 1 || record.Hits < 0 || record.Respawns < 0)
            return Fail(label + ": steps must be 1 or more, hits and respawns 0 or more");
        for (const double score : {record.BestScore, record.MeanScore, record.SurvivorMeanScore})
            if (!std::isfinite(score))
                return Fail(label + ": a score is not a finite number (" + FormatDouble(score, 0) +
                            ")");
    }
    return Success();
}

std::string WritePopulationJson(const Population& population) {
    std::string out;
    out += "{\n";
    out += "  \"format\": \"" + std::string(PopulationFormatName) + "\",\n";
    out += "  \"version\": " + std::to_string(PopulationFormatVersion) + ",\n";
    out += "  \"generation\": " + std::to_string(population.Generation) + ",\n";
    out += "  \"next_bot_id\": " + std::to_string(population.NextBotId) + ",\n";
    out += "  \"settings\": " + SettingsJson(population.Settings, "  ") + ",\n";
    AppendHistoryJson(out, population.History);
    out += "  \"bots\": [\n";
    for (std::size_t i = 0; i < population.Bots.size(); ++i) {
        const BotGenome& bot = population.Bots[i];
        out += "    {\"id\": " + std::to_string(bot.Id) +
               ", \"elite\": " + (bot.Survivor ? "true" : "false") +
               ", \"cross\": " + std::to_string(bot.CrossoverCut) + ", \"weights\": [";
        for (std::size_t k = 0; k < bot.Weights.size(); ++k) {
            if (k > 0) out += ", ";
            out += FormatExactDouble(bot.Weights[k]);
        }
        out += i + 1 < population.Bots.size() ? "]},\n" : "]}\n";
    }
    out += "  ]\n";
    out += "}\n";
    return out;
}

Result<Population> ParsePopulationJson(std::string_view text, const RunSettings& settings) {
    Result<json> doc =
        ParseJsonDocument(text, MaxPopulationFileBytes, MaxPopulationNesting, PopulationKind);
    if (!doc) return Fail(doc.Error());
    return ReadDocument(*doc, settings);
}

Result<Population> ReadPopulationFile(const std::filesystem::path& path,
                                      const RunSettings& settings) {
    Result<std::string> file = ReadFileLimited(path, MaxPopulationFileBytes);
    if (!file) return Fail(file.Error());
    Result<Population> population = ParsePopulationJson(*file, settings);
    if (!population) return Fail(path.string() + ": " + population.Error());
    return population;
}

Result<PopulationWithSettings> ReadPopulationAndSettings(const std::filesystem::path& path,
                                                         std::span<const SettingChange> overrides) {
    Result<std::string> file = ReadFileLimited(path, MaxPopulationFileBytes);
    if (!file) return Fail(file.Error());
    const std::string name = path.string();
    Result<json> doc =
        ParseJsonDocument(*file, MaxPopulationFileBytes, MaxPopulationNesting, PopulationKind);
    if (!doc) return Fail(name + ": " + doc.Error());
    Result<int> version = DocumentVersion(*doc);
    if (!version) return Fail(name + ": " + version.Error());
    Result<RunSettings> own = DocumentSettings(*doc, *version);
    if (!own) return Fail(name + ": " + own.Error());
    Result<RunSettings> inForce = ApplySettingChanges(*own, overrides);
    if (!inForce) return Fail(name + ": its settings with those given: " + inForce.Error());
    Result<Population> population = ReadDocument(*doc, *inForce);
    if (!population) return Fail(name + ": " + population.Error());
    return PopulationWithSettings{*inForce, std::move(*population)};
}

Result<void> LoadPopulationFile(Run& run, const std::filesystem::path& path) {
    Result<Population> population = ReadPopulationFile(path, run.Settings());
    if (!population) return Fail(population.Error());
    run.Load(*population);
    return Success();
}

Result<std::string> PopulationDocument(const Run& run) {
    if (!run.Started()) return Fail("nothing to save, there is no population before the start");
    const Population population = run.CapturePopulation();
    if (Result<void> check = CheckPopulation(population, run.Settings()); !check)
        return Fail("cannot save this population: " + check.Error());
    return WritePopulationJson(population);
}

Result<void> SavePopulationFile(const Run& run, const std::filesystem::path& path) {
    Result<std::string> document = PopulationDocument(run);
    if (!document) return Fail(path.string() + ": " + document.Error());
    return WriteFileAtomically(path, *document);
}

Result<void> CheckRoomToGrow(int generation, int nextBotId, std::int64_t changes,
                             const RunSettings& settings) {
    assert(generation >= 0 && generation <= MaxPopulationCounter);
    assert(nextBotId >= 0 && nextBotId <= MaxPopulationCounter);
    assert(changes >= 0);
    const std::int64_t newBots = settings.Evolution.PopulationSize - settings.Evolution.Survivors;
    std::int64_t room = MaxPopulationCounter - generation;
    if (newBots > 0)
        room = std::min<std::int64_t>(room, (MaxPopulationCounter - nextBotId) / newBots);
    if (changes <= room) return Success();
    return Fail("this run may make up to " + std::to_string(changes) +
                " generation changes, but from generation " + std::to_string(generation) +
                " with next bot id " + std::to_string(nextBotId) +
                " a population file has room for " + std::to_string(room) +
                " more (its counters go up to " + std::to_string(MaxPopulationCounter) + ")");
}

} // namespace fraymind
