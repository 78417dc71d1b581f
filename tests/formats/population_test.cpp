#include "formats/population.h"

#include "evolution/generation.h"
#include "sim/world.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
constexpr int Width = 640;
constexpr int Height = 480;

/// Counts draws, so that a test can see that a refused file cost the run none.
class TCountingRandom : public TRandom {
  public:
    using TRandom::TRandom;
    std::uint32_t Next() override {
        ++Draws;
        return TRandom::Next();
    }
    std::uint64_t Draws = 0;
};

/// Records the world's calls out, in order.
class TObserverSpy : public IWorldObserver {
  public:
    void UpdateStatus(const TWorld& world) override {
        Calls.push_back("status " + std::to_string(world.Generation));
    }
    void SetTimerEnabled(bool on) override { Calls.push_back(on ? "timer on" : "timer off"); }
    std::vector<std::string> Calls;
};

void RunOneGeneration(TWorld& world) {
    const int generation = world.Generation;
    while (world.Generation == generation)
        world.AdvanceFrame(20);
}

/// A world after one generation change: survivors marked, children with cut points, a
/// ranking that is not the id order.
const TWorld& EvolvedWorld() {
    static const std::unique_ptr<TWorld> world = [] {
        auto w = std::make_unique<TWorld>(11);
        w->SetArenaSize(Width, Height);
        w->StartRun();
        RunOneGeneration(*w);
        w->AdvanceFrame(20); // some score, so that the order is a ranking by now
        return w;
    }();
    return *world;
}

std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

void ExpectSameBits(const TPopulation& a, const TPopulation& b) {
    ASSERT_EQ(a.Bots.size(), b.Bots.size());
    for (std::size_t i = 0; i < a.Bots.size(); ++i)
        for (std::size_t k = 0; k < a.Bots[i].Weights.size(); ++k)
            ASSERT_EQ(Bits(a.Bots[i].Weights[k]), Bits(b.Bots[i].Weights[k]))
                << "bot " << i << " weight " << k;
}

class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "fraymind-pop-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        Path = pattern;
    }
    ~TempDir() { fs::remove_all(Path); }
    fs::path Write(const std::string& name, const std::string& data) const {
        std::ofstream(Path / name, std::ios::binary) << data;
        return Path / name;
    }
    fs::path Path;
};

TEST(PopulationFile, RoundTripKeepsEveryFieldBitForBit) {
    const TWorld& world = EvolvedWorld();
    const TPopulation saved = CapturePopulation(world);
    ASSERT_EQ(saved.Generation, 1);
    ASSERT_EQ(saved.NextBotId, 34);
    ASSERT_EQ(std::count_if(saved.Bots.begin(), saved.Bots.end(),
                            [](const TBotRecord& b) { return b.Elite; }),
              6);

    const TPopulationRead read = ParsePopulationJson(WritePopulationJson(saved));
    ASSERT_TRUE(read.Population) << read.Error;
    EXPECT_EQ(*read.Population, saved);
    ExpectSameBits(*read.Population, saved);

    // Into a world that has never run: same bots in the same order, marks kept.
    TWorld loaded(99);
    loaded.SetArenaSize(Width, Height);
    ApplyPopulation(loaded, *read.Population);
    const TPopulation again = CapturePopulation(loaded);
    EXPECT_EQ(again, saved);
    ExpectSameBits(again, saved);
}

TEST(PopulationFile, AwkwardWeightsReadBackExactly) {
    TPopulation population = CapturePopulation(EvolvedWorld());
    const double awkward[] = {-0.0,
                              0.1,
                              1.0 / 3.0,
                              2.0,
                              -5.0,
                              1e17,
                              123456789012345680.0,
                              DBL_MAX,
                              -DBL_MAX,
                              DBL_MIN,
                              std::numeric_limits<double>::denorm_min(),
                              std::nextafter(1.0, 2.0),
                              -1.2999999999999998};
    for (std::size_t k = 0; k < std::size(awkward); ++k)
        population.Bots[3].Weights[k] = awkward[k];

    const std::string text = WritePopulationJson(population);
    const TPopulationRead read = ParsePopulationJson(text);
    ASSERT_TRUE(read.Population) << read.Error;
    ExpectSameBits(*read.Population, population);
    EXPECT_TRUE(std::signbit(read.Population->Bots[3].Weights[0]));
}

TEST(PopulationFile, DocumentHasTheFixedShapeOneBotPerLine) {
    const TPopulation population = CapturePopulation(EvolvedWorld());
    const std::string text = WritePopulationJson(population);
    const json doc = json::parse(text);
    EXPECT_EQ(doc["format"], "fraymind-population");
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["generation"], population.Generation);
    EXPECT_EQ(doc["next_bot_id"], population.NextBotId);
    ASSERT_EQ(doc["bots"].size(), population.Bots.size());
    const json& first = doc["bots"][0];
    EXPECT_EQ(first["id"], population.Bots[0].Id);
    EXPECT_EQ(first["elite"], population.Bots[0].Elite);
    EXPECT_EQ(first["cross"], population.Bots[0].CrossPoint);
    EXPECT_EQ(first["weights"].size(), 42u);

    // The parsed object sorts its keys; the text keeps the written order.
    EXPECT_LT(text.find("\"format\""), text.find("\"version\""));
    EXPECT_LT(text.find("\"version\""), text.find("\"generation\""));
    EXPECT_LT(text.find("\"generation\""), text.find("\"next_bot_id\""));
    EXPECT_LT(text.find("\"next_bot_id\""), text.find("\"bots\""));
    const auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_EQ(lines, 8 + static_cast<long>(population.Bots.size()));
}

/// The valid document as JSON, for editing into a bad one.
json ValidDocument() {
    return json::parse(WritePopulationJson(CapturePopulation(EvolvedWorld())));
}

struct TBadFile {
    std::string Name;
    std::string Text;
    /// The whole message; a '*' stands for any text (a column that depends on the data).
    std::string Message;
};

std::vector<TBadFile> BadFiles() {
    const std::string valid = WritePopulationJson(CapturePopulation(EvolvedWorld()));
    const json doc = ValidDocument();
    const int id0 = doc["bots"][0]["id"];
    const int id1 = doc["bots"][1]["id"];
    const int id2 = doc["bots"][2]["id"];
    const auto edited = [&](auto edit) {
        json d = doc;
        edit(d);
        return d.dump();
    };
    const auto weights = [&](int bot, auto edit) {
        return edited([&](json& d) { edit(d["bots"][bot]["weights"]); });
    };
    const std::string bot2 = "bots[2] (id " + std::to_string(id2) + "): ";
    std::string huge = valid;
    huge.insert(1, MaxPopulationFileBytes, ' ');

    int highest = 0;
    std::size_t highestAt = 0;
    for (std::size_t i = 0; i < doc["bots"].size(); ++i)
        if (doc["bots"][i]["id"] > highest) {
            highest = doc["bots"][i]["id"];
            highestAt = i;
        }

    return {
        {"truncated", valid.substr(0, valid.find("\"weights\": [", valid.size() / 2) + 12),
         "not valid JSON: parse error at line 17, column *: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
        {"cut at the end", valid.substr(0, valid.size() - 3),
         "not valid JSON: parse error at line 27, column 4: syntax error while parsing object - "
         "unexpected end of input; expected '}'"},
        {"empty", "",
         "not valid JSON: parse error at line 1, column 1: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
        {"not JSON", "population of twenty bots",
         "not valid JSON: parse error at line 1, column 1: syntax error while parsing value - "
         "invalid literal; last read: 'p'"},
        {"an array", "[1, 2]", "not a Fraymind population file: the document is not a JSON object"},
        {"no format", edited([](json& d) { d.erase("format"); }),
         "not a Fraymind population file: there is no \"format\" field"},
        {"wrong format", edited([](json& d) { d["format"] = "fraymind-genome"; }),
         "not a Fraymind population file: \"format\" is \"fraymind-genome\", expected "
         "\"fraymind-population\""},
        {"wrong version", edited([](json& d) { d["version"] = 2; }),
         "unsupported version 2; this program reads version 1"},
        {"version as a real", edited([](json& d) { d["version"] = 1.0; }),
         "unsupported version 1.0; this program reads version 1"},
        {"unknown field", edited([](json& d) { d["score"] = 3; }), "unknown field \"score\""},
        {"duplicate field", valid.substr(0, valid.size() - 3) + ", \"generation\": 4}",
         "the field \"generation\" appears twice"},
        {"no bots", edited([](json& d) { d.erase("bots"); }), "missing field \"bots\""},
        {"generation a real", edited([](json& d) { d["generation"] = 1.5; }),
         "\"generation\" must be a whole number from 0 to 1000000000, got 1.5"},
        {"generation negative", edited([](json& d) { d["generation"] = -1; }),
         "\"generation\" must be a whole number from 0 to 1000000000, got -1"},
        {"next_bot_id a string", edited([](json& d) { d["next_bot_id"] = "40"; }),
         "\"next_bot_id\" must be a whole number from 0 to 1000000000, got \"40\""},
        {"bots not an array", edited([](json& d) { d["bots"] = json::object(); }),
         "\"bots\" must be an array, got {}"},
        {"5 bots", edited([](json& d) { d["bots"].erase(d["bots"].begin() + 5, d["bots"].end()); }),
         "has 5 bots; a population has 6 to 20"},
        {"21 bots", edited([](json& d) {
             json extra = d["bots"][0];
             extra["id"] = d["next_bot_id"];
             d["next_bot_id"] = d["next_bot_id"].get<int>() + 1;
             d["bots"].push_back(extra);
         }),
         "has 21 bots; a population has 6 to 20"},
        {"a bot that is null", edited([](json& d) { d["bots"][3] = nullptr; }),
         "bots[3] must be an object, got null"},
        {"bot without weights", edited([](json& d) { d["bots"][2].erase("weights"); }),
         "bots[2]: missing field \"weights\""},
        {"bot with an extra field", edited([](json& d) { d["bots"][2]["score"] = 1; }),
         "bots[2]: unknown field \"score\""},
        {"41 weights", weights(2, [](json& w) { w.erase(41); }),
         bot2 + "has 41 weights; a bot has 42"},
        {"43 weights", weights(2, [](json& w) { w.push_back(0.5); }),
         bot2 + "has 43 weights; a bot has 42"},
        {"a string weight", weights(2, [](json& w) { w[7] = "NaN"; }),
         bot2 + "weights[7] must be a number, got \"NaN\""},
        {"a null weight", weights(2, [](json& w) { w[8] = nullptr; }),
         bot2 + "weights[8] must be a number, got null"},
        {"a NaN literal", std::string(valid).replace(valid.find("\"weights\": [") + 12, 0, "NaN, "),
         "not valid JSON: parse error at line 7, column *: syntax error while parsing value - "
         "invalid literal; last read: '\"weights\": [N'"},
        {"a weight too large to be finite",
         [&] {
             std::string text = weights(2, [](json& w) { w[5] = 12345.678; });
             return text.replace(text.find("12345.678"), 9, "1e999");
         }(),
         "number overflow parsing '1e999'"},
        {"negative id", edited([](json& d) { d["bots"][1]["id"] = -1; }),
         "bots[1]: \"id\" must be a whole number from 0 to 1000000000, got -1"},
        {"id beyond 32 bits", edited([](json& d) { d["bots"][1]["id"] = 4294967296; }),
         "bots[1]: \"id\" must be a whole number from 0 to 1000000000, got 4294967296"},
        {"id a real", edited([](json& d) { d["bots"][1]["id"] = 3.0; }),
         "bots[1]: \"id\" must be a whole number from 0 to 1000000000, got 3.0"},
        {"duplicate ids", edited([&](json& d) { d["bots"][2]["id"] = id0; }),
         "bots[2] (id " + std::to_string(id0) + "): id " + std::to_string(id0) +
             " is already used by bots[0]"},
        {"next_bot_id too low", edited([&](json& d) { d["next_bot_id"] = highest; }),
         "\"next_bot_id\" is " + std::to_string(highest) +
             ", but it must be above every id and bots[" + std::to_string(highestAt) + "] has id " +
             std::to_string(highest)},
        {"elite not a boolean", edited([](json& d) { d["bots"][1]["elite"] = 1; }),
         "bots[1] (id " + std::to_string(id1) + "): \"elite\" must be true or false, got 1"},
        {"an unknown cut point", edited([](json& d) { d["bots"][2]["cross"] = 4; }),
         bot2 + "\"cross\" must be -1 or one of the cut points 3, 6, 9, 12, 15, 18, 21, 24, 33, "
                "got 4"},
        {"cut point 0", edited([](json& d) { d["bots"][2]["cross"] = 0; }),
         bot2 + "\"cross\" must be -1 or one of the cut points 3, 6, 9, 12, 15, 18, 21, 24, 33, "
                "got 0"},
        {"a huge file", huge, "larger than the limit of 4194304 bytes"},
    };
}

bool Matches(const std::string& message, const std::string& expected) {
    const std::size_t star = expected.find('*');
    if (star == std::string::npos) return message == expected;
    const std::string head = expected.substr(0, star);
    const std::string tail = expected.substr(star + 1);
    return message.size() >= head.size() + tail.size() && message.starts_with(head) &&
           message.ends_with(tail);
}

TEST(PopulationFile, EveryBadFileIsRefusedWithItsOwnMessage) {
    std::set<std::string> seen;
    for (const TBadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.Name);
        const TPopulationRead read = ParsePopulationJson(bad.Text);
        EXPECT_FALSE(read.Population);
        EXPECT_TRUE(Matches(read.Error, bad.Message)) << read.Error;
        EXPECT_TRUE(seen.insert(read.Error).second) << "message shared: " << read.Error;
    }
}

TEST(PopulationFile, BadFileLeavesTheRunningWorldUntouched) {
    // Two worlds that run in step; one is offered every bad file, the other nothing.
    const auto makeWorld = [] {
        auto rng = std::make_unique<TCountingRandom>(5);
        auto world = std::make_unique<TWorld>(std::move(rng));
        world->SetArenaSize(Width, Height);
        world->StartRun();
        for (int i = 0; i < 3; ++i)
            world->AdvanceFrame(10);
        return world;
    };
    const auto target = makeWorld();
    const auto twin = makeWorld();
    auto& draws = static_cast<TCountingRandom&>(target->Rng());
    TObserverSpy spy;
    target->SetObserver(&spy);

    const TempDir dir;
    for (const TBadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.Name);
        const fs::path file = dir.Write("bad.json", bad.Text);
        const std::uint64_t before = draws.Draws;
        const std::string error = LoadPopulationFile(*target, file);
        EXPECT_TRUE(error.starts_with(file.string() + ": ")) << error;
        EXPECT_EQ(draws.Draws, before);
    }
    EXPECT_EQ(CapturePopulation(*target), CapturePopulation(*twin));
    EXPECT_EQ(target->RoundTicks, twin->RoundTicks);
    EXPECT_EQ(target->Bullets.size(), twin->Bullets.size());
    EXPECT_EQ(spy.Calls, std::vector<std::string>{});
    target->SetObserver(nullptr);
    target->AdvanceFrame(10);
    twin->AdvanceFrame(10);
    EXPECT_EQ(CapturePopulation(*target), CapturePopulation(*twin));
    EXPECT_EQ(target->Bots[0]->Pos.X, twin->Bots[0]->Pos.X);
}

TEST(PopulationFile, MissingFileNamesTheFile) {
    const TempDir dir;
    EXPECT_EQ(ReadPopulationFile(dir.Path / "none.json").Error,
              (dir.Path / "none.json").string() + ": no such file");
}

TEST(PopulationFile, LoadingBeforeTheStartStartsTheRun) {
    const TempDir dir;
    const fs::path file = dir.Path / "p.json";
    ASSERT_EQ(SavePopulationFile(EvolvedWorld(), file), "");

    auto rng = std::make_unique<TCountingRandom>(3);
    TCountingRandom& draws = *rng;
    TWorld world(std::move(rng));
    world.SetArenaSize(Width, Height);
    TObserverSpy spy;
    world.SetObserver(&spy);
    ASSERT_EQ(LoadPopulationFile(world, file), "");

    EXPECT_EQ(CapturePopulation(world), CapturePopulation(EvolvedWorld()));
    EXPECT_EQ(world.Generation, 1);
    EXPECT_EQ(world.NextBotId, 34);
    EXPECT_EQ(world.RoundTicks, 0);
    // The timer goes on before the generation's status is shown, as at the start command.
    EXPECT_EQ(spy.Calls, (std::vector<std::string>{"timer on", "status 1"}));
    // Each bot is built as usual: 42 weight draws and 4 for its place and heading.
    EXPECT_EQ(draws.Draws, 20u * (42 + 4));
    for (int i = 0; i < TWorld::TopCount; ++i)
        EXPECT_EQ(world.TopIds[i], world.Bots[i]->Id);
    world.SetObserver(nullptr);
}

TEST(PopulationFile, LoadedPopulationEvolvesTheSameFromTheSameSeed) {
    const std::string text = WritePopulationJson(CapturePopulation(EvolvedWorld()));
    const auto evolve = [&](std::uint32_t seed) {
        TWorld world(seed);
        world.SetArenaSize(Width, Height);
        ApplyPopulation(world, *ParsePopulationJson(text).Population);
        RunOneGeneration(world);
        return std::make_pair(CapturePopulation(world), world.History.back().BestScore);
    };
    const auto first = evolve(8);
    const auto second = evolve(8);
    EXPECT_EQ(first, second);
    ExpectSameBits(first.first, second.first);
    EXPECT_EQ(first.first.Generation, 2);
    EXPECT_EQ(first.first.NextBotId, 34 + 14);
    EXPECT_NE(evolve(9).first, first.first) << "the seed still matters";
}

TEST(PopulationFile, SixBotsRefillToTwentyAtTheNextChange) {
    TPopulation small = CapturePopulation(EvolvedWorld());
    small.Bots.resize(MinPopulationBots);
    TWorld world(4);
    world.SetArenaSize(Width, Height);
    ApplyPopulation(world, *ParsePopulationJson(WritePopulationJson(small)).Population);
    ASSERT_EQ(world.Bots.size(), 6u);
    RunOneGeneration(world);
    EXPECT_EQ(world.Bots.size(), 20u);
    EXPECT_EQ(world.NextBotId, small.NextBotId + 14);
}

TEST(PopulationFile, SavingBeforeTheStartWritesNothing) {
    const TempDir dir;
    TWorld world(1);
    const std::string error = SavePopulationFile(world, dir.Path / "p.json");
    EXPECT_EQ(error, (dir.Path / "p.json").string() +
                         ": nothing to save, there is no population before the start");
    EXPECT_FALSE(fs::exists(dir.Path / "p.json"));
}
} // namespace
