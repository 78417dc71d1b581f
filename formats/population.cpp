#include "formats/population.h"

#include "evolution/generation.h"
#include "formats/file_io.h"
#include "sim/uBot.h"
#include "sim/world.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>

namespace {
using nlohmann::json;

constexpr const char* CutPointList = "-1 or one of the cut points 3, 6, 9, 12, 15, 18, 21, 24, 33";

/// Messages quote parts of the file; keep them printable ASCII and short whatever it holds.
std::string Printable(std::string_view text, std::size_t maxLength = 200) {
    std::string out;
    for (const char c : text) {
        if (out.size() >= maxLength) {
            out += "...";
            break;
        }
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return out;
}

std::string Shown(const json& value) {
    return Printable(value.dump(), 40);
}

std::string FormatDouble(double value, int precision) {
    char buffer[64];
    const auto result = precision > 0 ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                                      std::chars_format::general, precision)
                                      : std::to_chars(buffer, buffer + sizeof buffer, value);
    assert(result.ec == std::errc());
    return std::string(buffer, result.ptr);
}

/// A weight as JSON: 17 significant digits read back to the same double, and a number that
/// looks like an integer gets ".0" so that it stays a real (this keeps the sign of -0.0).
std::string FormatWeight(double value) {
    std::string text = FormatDouble(value, 17);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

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

/// A JSON integer that fits in min..max; anything else (a real such as 3.0 or 1e2, a string,
/// an integer out of range) is refused.
std::optional<int> ReadInt(const json& value, int min, int max) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(max) && static_cast<std::int64_t>(v) >= min)
            return static_cast<int>(v);
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v >= min && v <= max) return static_cast<int>(v);
    }
    return std::nullopt;
}

/// The JSON library's message without its "[json.exception.parse_error.101] " tag.
std::string LibraryMessage(const json::exception& e) {
    std::string what = e.what();
    if (const auto end = what.find("] "); what.starts_with("[json.") && end != what.npos)
        what.erase(0, end + 2);
    return Printable(what);
}

/// Finds a key that appears twice in one object, which the JSON library would otherwise
/// resolve silently by keeping one of the values.
class TDuplicateKeyFinder {
  public:
    bool operator()(int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
            Open.emplace_back();
            break;
        case json::parse_event_t::object_end:
            if (!Open.empty()) Open.pop_back();
            break;
        case json::parse_event_t::key:
            if (!Open.empty() && !Open.back().insert(parsed.get<std::string>()).second &&
                Duplicate.empty())
                Duplicate = parsed.get<std::string>();
            break;
        default:
            break;
        }
        return true;
    }
    std::string Duplicate;

  private:
    std::vector<std::set<std::string>> Open;
};

/// The first key of object that is not one of known, or empty.
std::string UnknownKey(const json& object, std::initializer_list<std::string_view> known) {
    for (const auto& [key, value] : object.items())
        if (std::find(known.begin(), known.end(), key) == known.end()) return key;
    return {};
}

/// Reads one bot's fields; CheckPopulation judges the values afterwards.
std::string ReadBot(const json& value, std::size_t index, TBotRecord& bot) {
    if (!value.is_object()) return BotLabel(index) + " must be an object, got " + Shown(value);
    if (const std::string key = UnknownKey(value, {"id", "elite", "cross", "weights"});
        !key.empty())
        return BotLabel(index) + ": unknown field \"" + Printable(key) + "\"";
    for (const char* key : {"id", "elite", "cross", "weights"})
        if (!value.contains(key)) return BotLabel(index) + ": missing field \"" + key + "\"";

    const std::optional<int> id = ReadInt(value["id"], 0, MaxPopulationCounter);
    if (!id) return BotLabel(index) + ": " + RangeMessage("id", 0, Shown(value["id"]));
    bot.Id = *id;
    const std::string label = BotLabel(index, bot.Id);

    if (!value["elite"].is_boolean())
        return label + ": \"elite\" must be true or false, got " + Shown(value["elite"]);
    bot.Elite = value["elite"].get<bool>();

    const std::optional<int> cross = ReadInt(value["cross"], -1, PopulationWeightCount);
    if (!cross)
        return label + ": \"cross\" must be " + CutPointList + ", got " + Shown(value["cross"]);
    bot.CrossPoint = *cross;

    const json& weights = value["weights"];
    if (!weights.is_array())
        return label + ": \"weights\" must be an array of " +
               std::to_string(PopulationWeightCount) + " numbers, got " + Shown(weights);
    if (weights.size() != PopulationWeightCount)
        return label + ": has " + std::to_string(weights.size()) + " weights; a bot has " +
               std::to_string(PopulationWeightCount);
    for (std::size_t k = 0; k < weights.size(); ++k) {
        if (!weights[k].is_number())
            return label + ": weights[" + std::to_string(k) + "] must be a number, got " +
                   Shown(weights[k]);
        bot.Weights[k] = weights[k].get<double>();
    }
    return {};
}

std::string ReadDocument(const json& doc, TPopulation& population) {
    if (!doc.is_object())
        return "not a Fraymind population file: the document is not a JSON object";
    if (!doc.contains("format"))
        return "not a Fraymind population file: there is no \"format\" field";
    if (!doc["format"].is_string() || doc["format"].get<std::string>() != PopulationFormatName)
        return "not a Fraymind population file: \"format\" is " + Shown(doc["format"]) +
               ", expected \"" + std::string(PopulationFormatName) + "\"";
    if (!doc.contains("version")) return "missing field \"version\"";
    if (ReadInt(doc["version"], 0, std::numeric_limits<int>::max()) != PopulationFormatVersion)
        return "unsupported version " + Shown(doc["version"]) + "; this program reads version " +
               std::to_string(PopulationFormatVersion);
    if (const std::string key =
            UnknownKey(doc, {"format", "version", "generation", "next_bot_id", "bots"});
        !key.empty())
        return "unknown field \"" + Printable(key) + "\"";
    for (const char* key : {"generation", "next_bot_id", "bots"})
        if (!doc.contains(key)) return std::string("missing field \"") + key + "\"";

    const std::optional<int> generation = ReadInt(doc["generation"], 0, MaxPopulationCounter);
    if (!generation) return RangeMessage("generation", 0, Shown(doc["generation"]));
    population.Generation = *generation;
    const std::optional<int> nextId = ReadInt(doc["next_bot_id"], 0, MaxPopulationCounter);
    if (!nextId) return RangeMessage("next_bot_id", 0, Shown(doc["next_bot_id"]));
    population.NextBotId = *nextId;

    const json& bots = doc["bots"];
    if (!bots.is_array()) return "\"bots\" must be an array, got " + Shown(bots);
    if (bots.size() < MinPopulationBots || bots.size() > MaxPopulationBots)
        return "has " + std::to_string(bots.size()) + " bots; a population has " +
               std::to_string(MinPopulationBots) + " to " + std::to_string(MaxPopulationBots);
    population.Bots.resize(bots.size());
    for (std::size_t i = 0; i < bots.size(); ++i)
        if (std::string error = ReadBot(bots[i], i, population.Bots[i]); !error.empty())
            return error;
    return CheckPopulation(population);
}
} // namespace

TPopulation CapturePopulation(const TWorld& world) {
    TPopulation population;
    population.Generation = world.Generation;
    population.NextBotId = world.NextBotId;
    for (const auto& bot : world.Bots) {
        TBotRecord record;
        record.Id = bot->Id;
        record.Elite = bot->Elite;
        record.CrossPoint = bot->CrossPoint;
        const FNumArray weights = bot->Brain->CollectWeights();
        assert(weights.size() == record.Weights.size());
        std::copy_n(weights.begin(), record.Weights.size(), record.Weights.begin());
        population.Bots.push_back(record);
    }
    return population;
}

std::string CheckPopulation(const TPopulation& population) {
    const std::size_t count = population.Bots.size();
    if (count < MinPopulationBots || count > MaxPopulationBots)
        return "has " + std::to_string(count) + " bots; a population has " +
               std::to_string(MinPopulationBots) + " to " + std::to_string(MaxPopulationBots);
    if (population.Generation < 0 || population.Generation > MaxPopulationCounter)
        return RangeMessage("generation", 0, std::to_string(population.Generation));
    if (population.NextBotId < 0 || population.NextBotId > MaxPopulationCounter)
        return RangeMessage("next_bot_id", 0, std::to_string(population.NextBotId));

    std::map<int, std::size_t> firstWithId;
    for (std::size_t i = 0; i < count; ++i) {
        const TBotRecord& bot = population.Bots[i];
        if (bot.Id < 0 || bot.Id > MaxPopulationCounter)
            return BotLabel(i) + ": " + RangeMessage("id", 0, std::to_string(bot.Id));
        const std::string label = BotLabel(i, bot.Id);
        if (const auto [it, fresh] = firstWithId.emplace(bot.Id, i); !fresh)
            return label + ": id " + std::to_string(bot.Id) + " is already used by " +
                   BotLabel(it->second);
        if (bot.CrossPoint != -1 && !IsValidCrossPoint(bot.CrossPoint))
            return label + ": \"cross\" must be " + CutPointList + ", got " +
                   std::to_string(bot.CrossPoint);
        for (std::size_t k = 0; k < bot.Weights.size(); ++k)
            if (!std::isfinite(bot.Weights[k]))
                return label + ": weights[" + std::to_string(k) + "] is not a finite number (" +
                       FormatDouble(bot.Weights[k], 0) + ")";
    }
    const auto highest = std::prev(firstWithId.end());
    if (population.NextBotId <= highest->first)
        return "\"next_bot_id\" is " + std::to_string(population.NextBotId) +
               ", but it must be above every id and " + BotLabel(highest->second) + " has id " +
               std::to_string(highest->first);
    return {};
}

std::string WritePopulationJson(const TPopulation& population) {
    assert(CheckPopulation(population).empty());
    std::string out;
    out += "{\n";
    out += "  \"format\": \"" + std::string(PopulationFormatName) + "\",\n";
    out += "  \"version\": " + std::to_string(PopulationFormatVersion) + ",\n";
    out += "  \"generation\": " + std::to_string(population.Generation) + ",\n";
    out += "  \"next_bot_id\": " + std::to_string(population.NextBotId) + ",\n";
    out += "  \"bots\": [\n";
    for (std::size_t i = 0; i < population.Bots.size(); ++i) {
        const TBotRecord& bot = population.Bots[i];
        out += "    {\"id\": " + std::to_string(bot.Id) +
               ", \"elite\": " + (bot.Elite ? "true" : "false") +
               ", \"cross\": " + std::to_string(bot.CrossPoint) + ", \"weights\": [";
        for (std::size_t k = 0; k < bot.Weights.size(); ++k) {
            if (k > 0) out += ", ";
            out += FormatWeight(bot.Weights[k]);
        }
        out += i + 1 < population.Bots.size() ? "]},\n" : "]}\n";
    }
    out += "  ]\n";
    out += "}\n";
    return out;
}

TPopulationRead ParsePopulationJson(std::string_view text) {
    TPopulationRead result;
    if (text.size() > MaxPopulationFileBytes) {
        result.Error =
            "larger than the limit of " + std::to_string(MaxPopulationFileBytes) + " bytes";
        return result;
    }
    TDuplicateKeyFinder duplicates;
    json doc;
    try {
        doc = json::parse(text, std::ref(duplicates));
    } catch (const json::parse_error& e) {
        result.Error = "not valid JSON: " + LibraryMessage(e);
        return result;
    } catch (const json::exception& e) {
        // A number beyond the range of a double, such as 1e999.
        result.Error = LibraryMessage(e);
        return result;
    }
    if (!duplicates.Duplicate.empty()) {
        result.Error = "the field \"" + Printable(duplicates.Duplicate) + "\" appears twice";
        return result;
    }
    TPopulation population;
    result.Error = ReadDocument(doc, population);
    if (result.Error.empty()) result.Population = std::move(population);
    return result;
}

void ApplyPopulation(TWorld& world, const TPopulation& population) {
    assert(CheckPopulation(population).empty());
    ClearList(world.Bots);
    for (const TBotRecord& record : population.Bots) {
        auto bot = std::make_unique<TBot>(world, record.Id);
        assert(bot->Brain->WeightCount() == PopulationWeightCount);
        bot->Brain->LoadWeights(FNumArray(record.Weights.begin(), record.Weights.end()));
        // The constructor's Reset has cleared Elite; the file's marks go on top of it.
        bot->CrossPoint = record.CrossPoint;
        bot->Elite = record.Elite;
        world.Bots.push_back(std::move(bot));
    }
    world.Generation = population.Generation;
    world.NextBotId = population.NextBotId;
    world.Observer().SetTimerEnabled(true);
    world.StartRound();
}

TPopulationRead ReadPopulationFile(const std::filesystem::path& path) {
    TPopulationRead result;
    TFileRead file = ReadFileLimited(path, MaxPopulationFileBytes);
    if (!file.Error.empty()) {
        result.Error = std::move(file.Error);
        return result;
    }
    result = ParsePopulationJson(file.Data);
    if (!result.Error.empty()) result.Error = path.string() + ": " + result.Error;
    return result;
}

std::string LoadPopulationFile(TWorld& world, const std::filesystem::path& path) {
    TPopulationRead read = ReadPopulationFile(path);
    if (!read.Population) return read.Error;
    ApplyPopulation(world, *read.Population);
    return {};
}

std::string SavePopulationFile(const TWorld& world, const std::filesystem::path& path) {
    if (world.Bots.empty())
        return path.string() + ": nothing to save, there is no population before the start";
    const TPopulation population = CapturePopulation(world);
    if (std::string error = CheckPopulation(population); !error.empty())
        return path.string() + ": cannot save this population: " + error;
    return WriteFileAtomically(path, WritePopulationJson(population));
}
