#include "formats/hall_of_fame_file.h"

#include "formats/file_io.h"
#include "formats/json_text.h"
#include "formats/population_file.h"
#include "formats/settings_file.h"
#include "formats/settings_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace fraymind {

namespace {
using nlohmann::json;

/// The format needs 4 levels (a line, its survivors, a bot, its weights); the settings 2.
constexpr int MaxNesting = 8;

std::string ShapeText(const NetworkSettings& network) {
    const std::string weights = " (" + std::to_string(network.WeightCount()) + " weights)";
    if (network.HiddenLayers == 0) return "no hidden layer" + weights;
    return std::to_string(network.HiddenLayers) +
           (network.HiddenLayers == 1 ? " hidden layer of " : " hidden layers of ") +
           std::to_string(network.NeuronsPerHidden) + " neurons" + weights;
}

/// Takes the lines of a hall of fame one by one and checks each as it comes.
class Reader {
  public:
    Reader(std::string name, std::span<const SettingChange> overrides)
        : Name(std::move(name)), Overrides(overrides) {}

    Result<void> Take(std::string_view line, bool whole) {
        ++Number;
        if (!whole) {
            // The header must be whole: without it nothing else can be read.
            if (Number == 1) return Refuse("the first line is cut short");
            Reading.CutShort = true;
            return Success();
        }
        Result<json> value =
            ParseJsonDocument(line, line.size(), MaxNesting, "a Fraymind hall of fame");
        if (!value) return Refuse(value.Error());
        return Number == 1 ? TakeHeader(*value) : TakeEntry(*value);
    }

    Result<HallOfFameReading> Finish() {
        if (Number == 0) return Fail(Name + ": empty; not a Fraymind hall of fame");
        return std::move(Reading);
    }

  private:
    Failure Refuse(const std::string& what) const {
        return Fail(Name + ":" + std::to_string(Number) + ": " + what);
    }

    Result<void> TakeHeader(const json& doc) {
        if (!doc.is_object() || !doc.contains("format") || !doc["format"].is_string() ||
            doc["format"].get<std::string>() != HallOfFameFormatName)
            return Refuse("not a Fraymind hall of fame: the first line must say \"format\": \"" +
                          std::string(HallOfFameFormatName) + "\"");
        if (const std::string key = UnknownKey(doc, {"format", "version", "settings"});
            !key.empty())
            return Refuse("unknown field \"" + Printable(key, QuotedJsonLength) + "\"");
        if (!doc.contains("version")) return Refuse("missing field \"version\"");
        if (ReadJsonInt(doc["version"], 1, HallOfFameFormatVersion) != HallOfFameFormatVersion)
            return Refuse("unsupported version " + ShownJson(doc["version"]) +
                          "; this program reads version " +
                          std::to_string(HallOfFameFormatVersion));
        if (!doc.contains("settings")) return Refuse("missing field \"settings\"");
        Result<std::vector<SettingChange>> changes = ReadSettingsJson(doc["settings"], "");
        if (!changes) return Refuse("\"settings\": " + changes.Error());
        Result<RunSettings> own = ApplySettingChanges(RunSettings{}, *changes);
        if (!own) return Refuse("\"settings\": " + own.Error());
        Result<RunSettings> inForce = ApplySettingChanges(*own, Overrides);
        if (!inForce) return Refuse("its settings with those given: " + inForce.Error());
        if (!own->World.Network.SameShape(inForce->World.Network))
            return Refuse("the networks in the file have " + ShapeText(own->World.Network) +
                          ", but the settings in force ask for " +
                          ShapeText(inForce->World.Network));
        Survivors = own->Evolution.Survivors;
        Weights = static_cast<std::size_t>(own->World.Network.WeightCount());
        Reading.Fame.Settings = *inForce;
        return Success();
    }

    Result<void> TakeEntry(const json& doc) {
        if (!doc.is_object())
            return Refuse("a generation's line must be an object, got " + ShownJson(doc));
        if (const std::string key = UnknownKey(doc, {"generation", "survivors"}); !key.empty())
            return Refuse("unknown field \"" + Printable(key, QuotedJsonLength) + "\"");
        for (const char* field : {"generation", "survivors"})
            if (!doc.contains(field)) return Refuse(std::string("missing field \"") + field + "\"");
        HallOfFameEntry entry;
        const std::optional<int> generation =
            ReadJsonInt(doc["generation"], Previous + 1, MaxPopulationCounter);
        if (!generation)
            return Refuse("\"generation\" must be a whole number from " +
                          std::to_string(Previous + 1) + " to " +
                          std::to_string(MaxPopulationCounter) +
                          (Previous > 0 ? " (above the line before's)" : "") + ", got " +
                          ShownJson(doc["generation"]));
        entry.Generation = *generation;
        const json& survivors = doc["survivors"];
        if (!survivors.is_array() || survivors.size() != static_cast<std::size_t>(Survivors))
            return Refuse("\"survivors\" must be an array of " + std::to_string(Survivors) +
                          " bots (population.survivors), got " + ShownJson(survivors));
        std::set<int> ids;
        for (std::size_t i = 0; i < survivors.size(); ++i) {
            Result<FamedBot> bot = ReadBot(survivors[i], i);
            if (!bot) return Fail(bot.Error());
            if (!ids.insert(bot->Id).second)
                return Refuse(Label(i) + ": id " + std::to_string(bot->Id) +
                              " appears twice in the generation");
            entry.Survivors.push_back(std::move(*bot));
        }
        Previous = entry.Generation;
        Reading.Fame.Entries.push_back(std::move(entry));
        return Success();
    }

    static std::string Label(std::size_t index) {
        return "survivors[" + std::to_string(index) + "]";
    }

    Result<FamedBot> ReadBot(const json& value, std::size_t index) const {
        if (!value.is_object())
            return Refuse(Label(index) + " must be an object, got " + ShownJson(value));
        if (const std::string key = UnknownKey(value, {"id", "weights"}); !key.empty())
            return Refuse(Label(index) + ": unknown field \"" + Printable(key, QuotedJsonLength) +
                          "\"");
        for (const char* field : {"id", "weights"})
            if (!value.contains(field))
                return Refuse(Label(index) + ": missing field \"" + field + "\"");
        FamedBot bot;
        const std::optional<int> id = ReadJsonInt(value["id"], 0, MaxPopulationCounter);
        if (!id)
            return Refuse(Label(index) + ": \"id\" must be a whole number from 0 to " +
                          std::to_string(MaxPopulationCounter) + ", got " + ShownJson(value["id"]));
        bot.Id = *id;
        const std::string label = Label(index) + " (id " + std::to_string(bot.Id) + ")";
        const json& weights = value["weights"];
        if (!weights.is_array() || weights.size() != Weights)
            return Refuse(label + ": \"weights\" must be an array of " + std::to_string(Weights) +
                          " numbers, got " + ShownJson(weights));
        bot.Weights.reserve(Weights);
        for (std::size_t k = 0; k < Weights; ++k) {
            if (!weights[k].is_number() || !std::isfinite(weights[k].get<double>()))
                return Refuse(label + ": weights[" + std::to_string(k) +
                              "] must be a finite number, got " + ShownJson(weights[k]));
            bot.Weights.push_back(weights[k].get<double>());
        }
        return bot;
    }

    std::string Name;
    std::span<const SettingChange> Overrides;
    std::size_t Number = 0; ///< lines taken so far: the number of the one being read
    int Survivors = 0;
    std::size_t Weights = 0;
    int Previous = 0; ///< generation of the last entry, 0 before the first
    HallOfFameReading Reading;
};
} // namespace

std::string HallOfFameHeader(const RunSettings& settings) {
    return "{\"format\":\"" + std::string(HallOfFameFormatName) +
           "\",\"version\":" + std::to_string(HallOfFameFormatVersion) +
           ",\"settings\":" + SettingsJson(settings) + "}\n";
}

void AppendHallOfFameEntry(std::string& out, const HallOfFameEntry& entry) {
    out += "{\"generation\":";
    out += std::to_string(entry.Generation);
    out += ",\"survivors\":[";
    for (std::size_t i = 0; i < entry.Survivors.size(); ++i) {
        const FamedBot& bot = entry.Survivors[i];
        out += i == 0 ? "{\"id\":" : ",{\"id\":";
        out += std::to_string(bot.Id);
        out += ",\"weights\":[";
        for (std::size_t k = 0; k < bot.Weights.size(); ++k) {
            if (k > 0) out += ',';
            out += FormatExactDouble(bot.Weights[k]);
        }
        out += "]}";
    }
    out += "]}\n";
}

std::string WriteHallOfFame(const HallOfFame& fame) {
    std::string out = HallOfFameHeader(fame.Settings);
    for (const HallOfFameEntry& entry : fame.Entries)
        AppendHallOfFameEntry(out, entry);
    return out;
}

Result<HallOfFameReading> ParseHallOfFame(std::string_view text, const std::string& name,
                                          std::span<const SettingChange> overrides) {
    Reader reader(name, overrides);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const bool whole = end != std::string_view::npos;
        if (Result<void> taken = reader.Take(text.substr(0, end), whole); !taken)
            return Fail(taken.Error());
        text.remove_prefix(whole ? end + 1 : text.size());
    }
    return reader.Finish();
}

Result<HallOfFameReading> ReadHallOfFameFile(const std::filesystem::path& path,
                                             std::span<const SettingChange> overrides) {
    Reader reader(path.string(), overrides);
    if (Result<void> read = ReadFileByLines(
            path, MaxHallOfFameLineBytes,
            [&](std::string_view line, bool whole) { return reader.Take(line, whole); });
        !read)
        return Fail(read.Error());
    return reader.Finish();
}

} // namespace fraymind
