#include "formats/checkpoint_file.h"

#include "formats/file_io.h"
#include "formats/json_text.h"
#include "formats/population_file.h"
#include "formats/population_json.h"
#include "formats/settings_file.h"
#include "run/run.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace fraymind {

namespace {
using nlohmann::json;

constexpr std::string_view CheckpointKind = "a Fraymind checkpoint";
/// The document, its bots, a bot, its weights: 4 levels. Anything deeper is not a checkpoint.
constexpr int MaxCheckpointNesting = 32;
/// Steps since the start are kept below 2^53, which every JSON reader holds exactly.
constexpr std::int64_t MaxCheckpointSteps = std::int64_t{1} << 53;
/// Directions are of length 1, within rounding (or 0).
constexpr float MaxDirectionPart = 2;

std::string Shown(const json& value) {
    return ShownJson(value);
}

std::string Text(double value) {
    return FormatDouble(value, 0);
}

std::string BulletLabel(std::size_t index) {
    return "bullets[" + std::to_string(index) + "]";
}

std::string WholeMessage(const std::string& field, std::int64_t min, std::int64_t max,
                         const std::string& got) {
    return "\"" + field + "\" must be a whole number from " + std::to_string(min) + " to " +
           std::to_string(max) + ", got " + got;
}

/// The fields of the document, in the order they are written.
constexpr std::string_view TopFields[] = {"format",
                                          "version",
                                          "seed",
                                          "speed",
                                          "selected_bot",
                                          "generation",
                                          "first_generation",
                                          "steps",
                                          "frame_steps",
                                          "frame_length",
                                          "steps_in_generation",
                                          "next_bot_id",
                                          "next_bullet_id",
                                          "hits",
                                          "respawns",
                                          "rankings",
                                          "settings",
                                          "history",
                                          "random",
                                          "bots",
                                          "bullets"};

/// The fields of a bot besides those of its genome.
constexpr std::string_view BotStateFields[] = {
    "score", "health",    "hits_taken", "position",        "heading", "reload", "turn",
    "speed", "to_target", "facing",     "target_distance", "inputs",  "target", "attackers"};

/// A number of the document as the float that the run holds; CheckCheckpoint judges its
/// value (a number beyond the range of a float becomes an infinity, which it refuses).
Result<float> ReadFloat(const json& value, const std::string& what) {
    if (!value.is_number()) return Fail(what + " must be a number, got " + Shown(value));
    return static_cast<float>(value.get<double>());
}

Result<Vec2> ReadVec(const json& value, const std::string& what) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return Fail(what + " must be an array of two numbers, got " + Shown(value));
    return Vec2{static_cast<float>(value[0].get<double>()),
                static_cast<float>(value[1].get<double>())};
}

Result<void> ReadBotState(const json& value, std::size_t index, const RunSettings& settings,
                          BotSnapshot& bot) {
    BotGenome genome;
    if (Result<void> read = ReadBotGenome(value, index, settings, genome, BotStateFields); !read)
        return read;
    bot.Id = genome.Id;
    bot.Survivor = genome.Survivor;
    bot.CrossoverCut = genome.CrossoverCut;
    bot.Weights = std::move(genome.Weights);
    const std::string label = BotLabel(index, bot.Id);
    for (const std::string_view field : BotStateFields)
        if (!value.contains(field))
            return Fail(label + ": missing field \"" + std::string(field) + "\"");
    const auto quoted = [&](const char* field) { return label + ": \"" + field + "\""; };

    struct FloatField {
        const char* Name;
        float BotSnapshot::*Field;
    };
    for (const FloatField& f :
         {FloatField{"score", &BotSnapshot::Score}, FloatField{"reload", &BotSnapshot::Reload},
          FloatField{"turn", &BotSnapshot::Turn}, FloatField{"speed", &BotSnapshot::Speed},
          FloatField{"target_distance", &BotSnapshot::TargetDistance}}) {
        Result<float> read = ReadFloat(value[f.Name], quoted(f.Name));
        if (!read) return Fail(read.Error());
        bot.*f.Field = *read;
    }
    struct VecField {
        const char* Name;
        Vec2 BotSnapshot::*Field;
    };
    for (const VecField& f :
         {VecField{"position", &BotSnapshot::Position}, VecField{"heading", &BotSnapshot::Heading},
          VecField{"to_target", &BotSnapshot::ToTarget},
          VecField{"facing", &BotSnapshot::Facing}}) {
        Result<Vec2> read = ReadVec(value[f.Name], quoted(f.Name));
        if (!read) return Fail(read.Error());
        bot.*f.Field = *read;
    }
    Result<Vec2> inputs = ReadVec(value["inputs"], quoted("inputs"));
    if (!inputs) return Fail(inputs.Error());
    bot.BearingInput = inputs->X;
    bot.DistanceInput = inputs->Y;

    const std::optional<int> health = ReadJsonInt(value["health"], 1, MaxPopulationCounter);
    if (!health)
        return Fail(label + ": " +
                    WholeMessage("health", 1, settings.World.Bot.Health, Shown(value["health"])));
    bot.Health = *health;
    const std::optional<int> hitsTaken =
        ReadJsonInt(value["hits_taken"], 0, std::numeric_limits<int>::max());
    if (!hitsTaken)
        return Fail(label + ": " +
                    WholeMessage("hits_taken", 0, std::numeric_limits<int>::max(),
                                 Shown(value["hits_taken"])));
    bot.HitsTaken = *hitsTaken;
    const std::optional<int> target = ReadJsonInt(value["target"], -1, MaxPopulationCounter);
    if (!target)
        return Fail(label + ": \"target\" must be -1 (none) or a bot's id, got " +
                    Shown(value["target"]));
    bot.TargetId = *target;
    const json& attackers = value["attackers"];
    const std::string attackersRule =
        label + ": \"attackers\" must be an array of the ids of the bots whose target it is";
    if (!attackers.is_array()) return Fail(attackersRule + ", got " + Shown(attackers));
    if (attackers.size() > static_cast<std::size_t>(settings.Evolution.PopulationSize))
        return Fail(attackersRule + ", got " + std::to_string(attackers.size()) + " ids");
    for (const json& id : attackers) {
        const std::optional<int> read = ReadJsonInt(id, 0, MaxPopulationCounter);
        if (!read) return Fail(attackersRule + ", got " + Shown(id) + " among them");
        bot.AttackerIds.push_back(*read);
    }
    return Success();
}

Result<void> ReadBullet(const json& value, std::size_t index, Bullet& bullet) {
    const std::string label = BulletLabel(index);
    if (!value.is_array() || value.size() != 7)
        return Fail(label +
                    " must be an array of 7 numbers (id, owner id, x, y, direction x, direction "
                    "y, age), got " +
                    Shown(value));
    const std::optional<int> id = ReadJsonInt(value[0], 0, MaxPopulationCounter);
    if (!id)
        return Fail(label + ": id must be a whole number from 0 to " +
                    std::to_string(MaxPopulationCounter) + ", got " + Shown(value[0]));
    const std::optional<int> owner = ReadJsonInt(value[1], 0, MaxPopulationCounter);
    if (!owner) return Fail(label + ": the owner must be a bot's id, got " + Shown(value[1]));
    const std::optional<int> age = ReadJsonInt(value[6], 0, MaxPopulationCounter);
    if (!age) return Fail(label + ": the age must be a whole number, got " + Shown(value[6]));
    for (std::size_t k = 2; k < 6; ++k)
        if (!value[k].is_number())
            return Fail(label + ": positions and directions must be numbers, got " +
                        Shown(value[k]));
    bullet.Id = *id;
    bullet.OwnerId = *owner;
    bullet.Age = static_cast<std::uint32_t>(*age);
    bullet.Position = {static_cast<float>(value[2].get<double>()),
                       static_cast<float>(value[3].get<double>())};
    bullet.Direction = {static_cast<float>(value[4].get<double>()),
                        static_cast<float>(value[5].get<double>())};
    return Success();
}

Result<RandomState> ReadRandom(const json& value) {
    const std::string rule = "\"random\" must be an object with \"position\", a whole number from "
                             "0 to 624, and \"words\", an array of 624 whole numbers from 0 to "
                             "4294967295";
    if (!value.is_object()) return Fail(rule + ", got " + Shown(value));
    if (const std::string key = UnknownKey(value, {"position", "words"}); !key.empty())
        return Fail("\"random\": unknown field \"" + Printable(key, QuotedJsonLength) + "\"");
    if (!value.contains("position") || !value.contains("words"))
        return Fail(rule + ", got " + Shown(value));
    RandomState state;
    const std::optional<int> position =
        ReadJsonInt(value["position"], 0, static_cast<int>(RandomState::WordCount));
    if (!position)
        return Fail("\"random\": \"position\" must be a whole number from 0 to " +
                    std::to_string(RandomState::WordCount) + ", got " + Shown(value["position"]));
    state.Position = static_cast<std::uint32_t>(*position);
    const json& words = value["words"];
    if (!words.is_array())
        return Fail("\"random\": \"words\" must be an array of " +
                    std::to_string(RandomState::WordCount) + " whole numbers, got " + Shown(words));
    if (words.size() != RandomState::WordCount)
        return Fail("\"random\": \"words\" has " + std::to_string(words.size()) +
                    " numbers; the generator's state is " + std::to_string(RandomState::WordCount));
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::optional<std::int64_t> word =
            ReadJsonInt64(words[i], 0, std::numeric_limits<std::uint32_t>::max());
        if (!word)
            return Fail("\"random\": words[" + std::to_string(i) +
                        "] must be a whole number from 0 to 4294967295, got " + Shown(words[i]));
        state.Words[i] = static_cast<std::uint32_t>(*word);
    }
    return state;
}

Result<Checkpoint> ReadDocument(const json& doc) {
    if (!doc.is_object())
        return Fail("not a Fraymind checkpoint: the document is not a JSON object");
    if (!doc.contains("format"))
        return Fail("not a Fraymind checkpoint: there is no \"format\" field");
    if (doc["format"] == PopulationFormatName)
        return Fail("a population file, not a checkpoint: open it as a population (\"--load\", "
                    "\"LoadFromFile\")");
    if (doc["format"] != CheckpointFormatName)
        return Fail("not a Fraymind checkpoint: \"format\" is " + Shown(doc["format"]) +
                    ", expected \"" + std::string(CheckpointFormatName) + "\"");
    if (!doc.contains("version")) return Fail("missing field \"version\"");
    if (doc["version"] != CheckpointFormatVersion)
        return Fail("unsupported version " + Shown(doc["version"]) +
                    "; this program reads version " + std::to_string(CheckpointFormatVersion));
    for (const auto& [key, value] : doc.items())
        if (std::find(std::begin(TopFields), std::end(TopFields), key) == std::end(TopFields))
            return Fail("unknown field \"" + Printable(key, QuotedJsonLength) + "\"");
    for (const std::string_view field : TopFields)
        if (!doc.contains(field)) return Fail("missing field \"" + std::string(field) + "\"");

    Checkpoint checkpoint;
    RunState& state = checkpoint.State;
    struct WholeField {
        const char* Name;
        std::int64_t Min;
        std::int64_t Max;
        std::function<void(std::int64_t)> Store;
    };
    const std::int64_t counter = MaxPopulationCounter;
    const std::int64_t frame = Run::StepsPerFrame(Run::MaxSpeed);
    const WholeField wholes[] = {
        {"seed", 0, std::numeric_limits<std::uint32_t>::max(),
         [&](std::int64_t v) { state.Seed = static_cast<std::uint32_t>(v); }},
        {"speed", Run::MinSpeed, Run::MaxSpeed,
         [&](std::int64_t v) { checkpoint.Speed = static_cast<int>(v); }},
        {"selected_bot", -1, counter,
         [&](std::int64_t v) { checkpoint.SelectedBot = static_cast<int>(v); }},
        {"generation", 0, counter, [&](std::int64_t v) { state.Generation = static_cast<int>(v); }},
        {"first_generation", 0, counter,
         [&](std::int64_t v) { state.FirstGeneration = static_cast<int>(v); }},
        {"steps", 0, MaxCheckpointSteps, [&](std::int64_t v) { state.Steps = v; }},
        {"frame_steps", 0, frame, [&](std::int64_t v) { state.FrameSteps = static_cast<int>(v); }},
        {"frame_length", 0, frame,
         [&](std::int64_t v) { state.FrameLength = static_cast<int>(v); }},
        {"steps_in_generation", 0, counter,
         [&](std::int64_t v) { state.StepsInGeneration = static_cast<int>(v); }},
        {"next_bot_id", 0, counter, [&](std::int64_t v) { state.NextBotId = static_cast<int>(v); }},
        {"next_bullet_id", 0, counter,
         [&](std::int64_t v) { state.NextBulletId = static_cast<int>(v); }},
        {"hits", 0, counter, [&](std::int64_t v) { state.Hits = static_cast<int>(v); }},
        {"respawns", 0, counter, [&](std::int64_t v) { state.Respawns = static_cast<int>(v); }},
    };
    for (const WholeField& f : wholes) {
        const std::optional<std::int64_t> v = ReadJsonInt64(doc[f.Name], f.Min, f.Max);
        if (!v) return Fail(WholeMessage(f.Name, f.Min, f.Max, Shown(doc[f.Name])));
        f.Store(*v);
    }
    const std::optional<std::uint64_t> rankings = ReadJsonUint64(doc["rankings"]);
    if (!rankings)
        return Fail("\"rankings\" must be a whole number from 0 to 18446744073709551615, got " +
                    Shown(doc["rankings"]));
    state.Rankings = *rankings;

    Result<RunSettings> settings = ReadSettingsObject(doc["settings"]);
    if (!settings) return Fail(settings.Error());
    state.Settings = *settings;
    Result<std::vector<GenerationRecord>> history = ReadHistoryJson(doc["history"]);
    if (!history) return Fail(history.Error());
    state.History = std::move(*history);
    Result<RandomState> random = ReadRandom(doc["random"]);
    if (!random) return Fail(random.Error());
    state.Random = *random;

    const json& bots = doc["bots"];
    if (!bots.is_array()) return Fail("\"bots\" must be an array, got " + Shown(bots));
    const EvolutionSettings& evolution = settings->Evolution;
    if (bots.size() < static_cast<std::size_t>(evolution.Survivors) ||
        bots.size() > static_cast<std::size_t>(evolution.PopulationSize))
        return Fail("has " + std::to_string(bots.size()) + " bots; a population has " +
                    std::to_string(evolution.Survivors) + " to " +
                    std::to_string(evolution.PopulationSize));
    state.Bots.resize(bots.size());
    for (std::size_t i = 0; i < bots.size(); ++i)
        if (Result<void> read = ReadBotState(bots[i], i, *settings, state.Bots[i]); !read)
            return Fail(read.Error());

    const json& bullets = doc["bullets"];
    if (!bullets.is_array()) return Fail("\"bullets\" must be an array, got " + Shown(bullets));
    state.Bullets.resize(bullets.size());
    for (std::size_t i = 0; i < bullets.size(); ++i)
        if (Result<void> read = ReadBullet(bullets[i], i, state.Bullets[i]); !read)
            return Fail(read.Error());

    if (Result<void> check = CheckCheckpoint(checkpoint); !check) return Fail(check.Error());
    return checkpoint;
}

/// "must be a finite number from -L to L" checks of a bot's or bullet's numbers.
std::optional<std::string> BadVec(Vec2 v, float limit) {
    for (const float part : {v.X, v.Y}) {
        if (!std::isfinite(part)) return "is not finite (" + Text(part) + ")";
        if (std::fabs(part) > limit)
            return "must lie within " + Text(limit) + " either way, got " + Text(part);
    }
    return std::nullopt;
}

Result<void> CheckBots(const Checkpoint& checkpoint) {
    const RunState& state = checkpoint.State;
    const RunSettings& settings = state.Settings;
    std::map<int, std::size_t> indexOf;
    for (std::size_t i = 0; i < state.Bots.size(); ++i)
        indexOf.emplace(state.Bots[i].Id, i);
    for (std::size_t i = 0; i < state.Bots.size(); ++i) {
        const BotSnapshot& bot = state.Bots[i];
        const std::string label = BotLabel(i, bot.Id);
        struct Number {
            const char* Name;
            float Value;
        };
        for (const Number& n :
             {Number{"score", bot.Score}, Number{"reload", bot.Reload}, Number{"turn", bot.Turn},
              Number{"speed", bot.Speed}, Number{"target_distance", bot.TargetDistance},
              Number{"inputs", bot.BearingInput}, Number{"inputs", bot.DistanceInput}})
            if (!std::isfinite(n.Value))
                return Fail(label + ": \"" + n.Name + "\" is not a finite number (" +
                            Text(n.Value) + ")");
        struct Vector {
            const char* Name;
            Vec2 Value;
            float Limit;
        };
        for (const Vector& v : {Vector{"position", bot.Position, MaxCheckpointCoordinate},
                                Vector{"heading", bot.Heading, MaxDirectionPart},
                                Vector{"to_target", bot.ToTarget, MaxDirectionPart},
                                Vector{"facing", bot.Facing, MaxDirectionPart}})
            if (const std::optional<std::string> bad = BadVec(v.Value, v.Limit))
                return Fail(label + ": \"" + v.Name + "\" " + *bad);
        if (bot.Health < 1 || bot.Health > settings.World.Bot.Health)
            return Fail(
                label + ": " +
                WholeMessage("health", 1, settings.World.Bot.Health, std::to_string(bot.Health)));
        if (bot.TargetId == bot.Id) return Fail(label + ": \"target\" is the bot itself");
        if (bot.TargetId != -1 && !indexOf.contains(bot.TargetId))
            return Fail(label + ": \"target\" is " + std::to_string(bot.TargetId) +
                        ", which is no bot's id");
        // The attackers are exactly the bots that target this one, each once.
        std::set<int> listed;
        for (const int attacker : bot.AttackerIds) {
            const auto found = indexOf.find(attacker);
            if (found == indexOf.end())
                return Fail(label + ": \"attackers\" holds " + std::to_string(attacker) +
                            ", which is no bot's id");
            if (!listed.insert(attacker).second)
                return Fail(label + ": \"attackers\" holds " + std::to_string(attacker) + " twice");
            const int theirs = state.Bots[found->second].TargetId;
            if (theirs != bot.Id)
                return Fail(label + ": \"attackers\" holds " + std::to_string(attacker) +
                            ", but the target of bot " + std::to_string(attacker) + " is " +
                            std::to_string(theirs));
        }
        for (const BotSnapshot& other : state.Bots)
            if (other.TargetId == bot.Id && !listed.contains(other.Id))
                return Fail(label + ": \"attackers\" lacks " + std::to_string(other.Id) +
                            ", whose target it is");
    }
    if (checkpoint.SelectedBot != -1 && !indexOf.contains(checkpoint.SelectedBot))
        return Fail("\"selected_bot\" is " + std::to_string(checkpoint.SelectedBot) +
                    ", which is no bot's id");

    int previousId = -1;
    for (std::size_t i = 0; i < state.Bullets.size(); ++i) {
        const Bullet& bullet = state.Bullets[i];
        const std::string label = BulletLabel(i);
        if (bullet.Id <= previousId || bullet.Id >= state.NextBulletId)
            return Fail(label + ": id " + std::to_string(bullet.Id) + " must be above " +
                        std::to_string(previousId) + " (the bullet before) and below " +
                        std::to_string(state.NextBulletId) + " (\"next_bullet_id\")");
        previousId = bullet.Id;
        if (!indexOf.contains(bullet.OwnerId))
            return Fail(label + ": the owner " + std::to_string(bullet.OwnerId) +
                        " is no bot's id");
        const auto lifetime = static_cast<std::uint32_t>(settings.World.Bullet.Lifetime);
        if (bullet.Age < 1 || bullet.Age > lifetime)
            return Fail(label + ": the age must be from 1 to " + std::to_string(lifetime) +
                        " (bullet.lifetime), got " + std::to_string(bullet.Age));
        if (const std::optional<std::string> bad = BadVec(bullet.Position, MaxCheckpointCoordinate))
            return Fail(label + ": the position " + *bad);
        if (const std::optional<std::string> bad = BadVec(bullet.Direction, MaxDirectionPart))
            return Fail(label + ": the direction " + *bad);
    }
    return Success();
}

} // namespace

Result<void> CheckCheckpoint(const Checkpoint& checkpoint) {
    const RunState& state = checkpoint.State;
    const RunSettings& settings = state.Settings;
    // What a population file must be, the checkpoint's population must be too.
    Population population;
    population.Generation = state.Generation;
    population.NextBotId = state.NextBotId;
    population.Settings = settings;
    population.History = state.History;
    for (const BotSnapshot& bot : state.Bots)
        population.Bots.push_back(BotGenome{bot.Id, bot.Survivor, bot.CrossoverCut, bot.Weights});
    if (Result<void> check = CheckPopulation(population, settings); !check) return check;

    if (checkpoint.Speed < Run::MinSpeed || checkpoint.Speed > Run::MaxSpeed)
        return Fail(
            WholeMessage("speed", Run::MinSpeed, Run::MaxSpeed, std::to_string(checkpoint.Speed)));
    if (state.FirstGeneration < 0 || state.FirstGeneration > state.Generation)
        return Fail("\"first_generation\" is " + std::to_string(state.FirstGeneration) +
                    "; it must be from 0 to \"generation\", " + std::to_string(state.Generation));
    const int maxFrame = Run::StepsPerFrame(Run::MaxSpeed);
    const bool betweenFrames = state.FrameSteps == 0 && state.FrameLength == 0;
    const bool inFrame = state.FrameSteps > 0 && state.FrameSteps < state.FrameLength &&
                         state.FrameLength <= maxFrame;
    if (!betweenFrames && !inFrame)
        return Fail("\"frame_steps\" is " + std::to_string(state.FrameSteps) +
                    " and \"frame_length\" " + std::to_string(state.FrameLength) +
                    "; between frames both are 0, and within a frame 0 < frame_steps < "
                    "frame_length <= " +
                    std::to_string(maxFrame));
    // A generation begins between frames, and its last frame begins before its length is up.
    const int generationSteps = settings.Evolution.GenerationSteps;
    if (state.StepsInGeneration < state.FrameSteps ||
        state.StepsInGeneration - state.FrameSteps >= generationSteps)
        return Fail("\"steps_in_generation\" is " + std::to_string(state.StepsInGeneration) +
                    "; with " + std::to_string(state.FrameSteps) +
                    " steps of the frame in progress it must be from " +
                    std::to_string(state.FrameSteps) + " to " +
                    std::to_string(state.FrameSteps + generationSteps - 1) +
                    " (population.generation_steps " + std::to_string(generationSteps) + ")");
    const bool sameGeneration = state.Generation == state.FirstGeneration;
    if (state.Steps < state.StepsInGeneration || state.Steps > MaxCheckpointSteps ||
        (sameGeneration && state.Steps != state.StepsInGeneration))
        return Fail("\"steps\" is " + std::to_string(state.Steps) +
                    "; the steps since the run began must be " +
                    (sameGeneration ? "\"steps_in_generation\" in its first generation"
                                    : "at least \"steps_in_generation\"") +
                    ", " + std::to_string(state.StepsInGeneration));
    for (const auto& [name, value] :
         {std::pair{"next_bullet_id", state.NextBulletId}, std::pair{"hits", state.Hits},
          std::pair{"respawns", state.Respawns}})
        if (value < 0 || value > MaxPopulationCounter)
            return Fail(WholeMessage(name, 0, MaxPopulationCounter, std::to_string(value)));
    if (state.Random.Position > RandomState::WordCount)
        return Fail("\"random\": \"position\" must be a whole number from 0 to " +
                    std::to_string(RandomState::WordCount) + ", got " +
                    std::to_string(state.Random.Position));
    return CheckBots(checkpoint);
}

std::string WriteCheckpointJson(const Checkpoint& checkpoint) {
    const RunState& state = checkpoint.State;
    std::string out;
    const auto field = [&](std::string_view name, const std::string& value) {
        out += "  \"";
        out += name;
        out += "\": " + value + ",\n";
    };
    const auto vec = [](Vec2 v) {
        return "[" + FormatExactFloat(v.X) + ", " + FormatExactFloat(v.Y) + "]";
    };
    out += "{\n";
    field("format", "\"" + std::string(CheckpointFormatName) + "\"");
    field("version", std::to_string(CheckpointFormatVersion));
    field("seed", std::to_string(state.Seed));
    field("speed", std::to_string(checkpoint.Speed));
    field("selected_bot", std::to_string(checkpoint.SelectedBot));
    field("generation", std::to_string(state.Generation));
    field("first_generation", std::to_string(state.FirstGeneration));
    field("steps", std::to_string(state.Steps));
    field("frame_steps", std::to_string(state.FrameSteps));
    field("frame_length", std::to_string(state.FrameLength));
    field("steps_in_generation", std::to_string(state.StepsInGeneration));
    field("next_bot_id", std::to_string(state.NextBotId));
    field("next_bullet_id", std::to_string(state.NextBulletId));
    field("hits", std::to_string(state.Hits));
    field("respawns", std::to_string(state.Respawns));
    field("rankings", std::to_string(state.Rankings));
    field("settings", SettingsJson(state.Settings, "  "));
    AppendHistoryJson(out, state.History);
    std::string words;
    for (std::size_t i = 0; i < state.Random.Words.size(); ++i)
        words += (i == 0 ? "" : ", ") + std::to_string(state.Random.Words[i]);
    field("random", "{\"position\": " + std::to_string(state.Random.Position) + ", \"words\": [" +
                        words + "]}");
    out += "  \"bots\": [\n";
    for (std::size_t i = 0; i < state.Bots.size(); ++i) {
        const BotSnapshot& bot = state.Bots[i];
        out += "    {\"id\": " + std::to_string(bot.Id) +
               ", \"elite\": " + (bot.Survivor ? "true" : "false") +
               ", \"cross\": " + std::to_string(bot.CrossoverCut) +
               ", \"score\": " + FormatExactFloat(bot.Score) +
               ", \"health\": " + std::to_string(bot.Health) +
               ", \"hits_taken\": " + std::to_string(bot.HitsTaken) +
               ", \"position\": " + vec(bot.Position) + ", \"heading\": " + vec(bot.Heading) +
               ", \"reload\": " + FormatExactFloat(bot.Reload) +
               ", \"turn\": " + FormatExactFloat(bot.Turn) +
               ", \"speed\": " + FormatExactFloat(bot.Speed) +
               ", \"to_target\": " + vec(bot.ToTarget) + ", \"facing\": " + vec(bot.Facing) +
               ", \"target_distance\": " + FormatExactFloat(bot.TargetDistance) +
               ", \"inputs\": " + vec(Vec2{bot.BearingInput, bot.DistanceInput}) +
               ", \"target\": " + std::to_string(bot.TargetId) + ", \"attackers\": [";
        for (std::size_t k = 0; k < bot.AttackerIds.size(); ++k)
            out += (k == 0 ? "" : ", ") + std::to_string(bot.AttackerIds[k]);
        out += "], \"weights\": [";
        for (std::size_t k = 0; k < bot.Weights.size(); ++k)
            out += (k == 0 ? "" : ", ") + FormatExactDouble(bot.Weights[k]);
        out += i + 1 < state.Bots.size() ? "]},\n" : "]}\n";
    }
    out += "  ],\n";
    out += "  \"bullets\": [";
    for (std::size_t i = 0; i < state.Bullets.size(); ++i) {
        const Bullet& b = state.Bullets[i];
        out += i == 0 ? "\n    [" : ",\n    [";
        out += std::to_string(b.Id) + ", " + std::to_string(b.OwnerId) + ", " +
               FormatExactFloat(b.Position.X) + ", " + FormatExactFloat(b.Position.Y) + ", " +
               FormatExactFloat(b.Direction.X) + ", " + FormatExactFloat(b.Direction.Y) + ", " +
               std::to_string(b.Age) + "]";
    }
    out += state.Bullets.empty() ? "]\n" : "\n  ]\n";
    out += "}\n";
    return out;
}

Result<Checkpoint> ParseCheckpointJson(std::string_view text) {
    Result<json> doc =
        ParseJsonDocument(text, MaxCheckpointFileBytes, MaxCheckpointNesting, CheckpointKind);
    if (!doc) return Fail(doc.Error());
    return ReadDocument(*doc);
}

Result<Checkpoint> ReadCheckpointFile(const std::filesystem::path& path) {
    Result<std::string> file = ReadFileLimited(path, MaxCheckpointFileBytes);
    if (!file) return Fail(file.Error());
    Result<Checkpoint> checkpoint = ParseCheckpointJson(*file);
    if (!checkpoint) return Fail(path.string() + ": " + checkpoint.Error());
    return checkpoint;
}

Result<std::string> CheckpointDocument(const Run& run, int speed, int selectedBot) {
    if (!run.Started()) return Fail("nothing to save, there is no run before the start");
    const Checkpoint checkpoint{run.CaptureState(), speed, selectedBot};
    if (Result<void> check = CheckCheckpoint(checkpoint); !check)
        return Fail("cannot save this run: " + check.Error());
    std::string document = WriteCheckpointJson(checkpoint);
    if (document.size() > MaxCheckpointFileBytes)
        return Fail("cannot save this run: its checkpoint takes " +
                    std::to_string(document.size()) + " bytes, above the limit of " +
                    std::to_string(MaxCheckpointFileBytes));
    return document;
}

Result<void> SaveCheckpointFile(const Run& run, int speed, int selectedBot,
                                const std::filesystem::path& path) {
    Result<std::string> document = CheckpointDocument(run, speed, selectedBot);
    if (!document) return Fail(path.string() + ": " + document.Error());
    return WriteFileAtomically(path, *document);
}

Result<std::string> ReadDocumentFormat(const std::filesystem::path& path) {
    const std::size_t limit = std::max(MaxCheckpointFileBytes, MaxPopulationFileBytes);
    Result<std::string> file = ReadFileLimited(path, limit);
    if (!file) return Fail(file.Error());
    Result<json> doc = ParseJsonDocument(*file, limit, MaxCheckpointNesting,
                                         "a Fraymind population file or checkpoint");
    if (!doc) return Fail(path.string() + ": " + doc.Error());
    if (!doc->is_object() || !doc->contains("format") || !(*doc)["format"].is_string())
        return std::string();
    return (*doc)["format"].get<std::string>();
}

} // namespace fraymind
