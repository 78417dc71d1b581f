// --settings, --set and --print-settings of fraymind-sim, and how they meet --load, through
// the real binary.
#include "support/run_program.h"

#include "formats/population_file.h"
#include "formats/settings_file.h"
#include "run/run.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
using namespace fraymind;
using fraymind_test::FileText;
using fraymind_test::Lines;
using fraymind_test::ProgramRun;
using fraymind_test::RunSim;
using fraymind_test::TempDir;
using nlohmann::json;

class SettingsOptionsTest : public ::testing::Test {
  protected:
    /// Runs fraymind-sim in the test's folder with the given arguments, split at blanks.
    ProgramRun Sim(const std::string& args) const {
        std::vector<std::string> words;
        std::istringstream in(args);
        for (std::string word; in >> word;)
            words.push_back(word);
        return RunSim(words, Dir.Path);
    }
    /// The settings in the first line of a trace in the test's folder.
    json TraceSettings(const std::string& name) const {
        const std::vector<std::string> lines = Lines(FileText(Dir.Path / name));
        EXPECT_FALSE(lines.empty());
        return lines.empty() ? json() : json::parse(lines[0])["settings"];
    }
    /// The bots of the trace's first generation event.
    std::size_t FirstBotCount(const std::string& name) const {
        const std::vector<std::string> lines = Lines(FileText(Dir.Path / name));
        EXPECT_GT(lines.size(), 1u);
        return lines.size() > 1 ? json::parse(lines[1])["bots"].size() : 0;
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir.Path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir Dir;
};

TEST_F(SettingsOptionsTest, PrintSettingsWritesTheSettingsInForceAndNothingElse) {
    ProgramRun run = Sim("--print-settings --trace t.jsonl --stats s.csv");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, WriteSettingsToml(RunSettings{}));
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(Files().empty());

    // Edited, it is a settings file; --set and --arena come on top of it.
    Dir.Write("my.toml", "[population]\nsize = 25\n[bullet]\nspeed = 4.5\n");
    run = Sim("--settings my.toml --set population.size=26 --set bot.health=3 --arena 500x400 "
              "--print-settings");
    ASSERT_EQ(run.Status, 0) << run.Err;
    RunSettings expected;
    expected.Evolution.PopulationSize = 26;
    expected.World.Bullet.Speed = 4.5f;
    expected.World.Bot.Health = 3;
    expected.Arena = {500, 400};
    EXPECT_EQ(run.Out, WriteSettingsToml(expected));
}

// What the issue asks of a user's first experiment: a template, one edit, two equal runs
// that differ from the defaults' run; and --set reaches the run.
TEST_F(SettingsOptionsTest, AnEditedTemplateGivesARepeatableRunOfItsOwn) {
    ProgramRun run = Sim("--print-settings");
    ASSERT_EQ(run.Status, 0);
    std::string text = run.Out;
    const std::string from = "\nmutation_amplitude = 2.6\n";
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), "\nmutation_amplitude = 1.25\n");
    Dir.Write("my.toml", text);

    const std::string common = " --seed 4 --generations 2 --set population.generation_steps=600";
    ASSERT_EQ(Sim("--settings my.toml --trace a.jsonl --stats a.csv" + common).Status, 0);
    ASSERT_EQ(Sim("--settings my.toml --trace b.jsonl --stats b.csv" + common).Status, 0);
    ASSERT_EQ(Sim("--trace c.jsonl --stats c.csv" + common).Status, 0);
    EXPECT_TRUE(FileText(Dir.Path / "a.jsonl") == FileText(Dir.Path / "b.jsonl"));
    EXPECT_TRUE(FileText(Dir.Path / "a.jsonl") != FileText(Dir.Path / "c.jsonl"));
    EXPECT_EQ(TraceSettings("a.jsonl")["population"]["mutation_amplitude"], 1.25);
    EXPECT_EQ(TraceSettings("c.jsonl")["population"]["mutation_amplitude"], 2.6);
    // The first generation is the same; the changed mutation shows after the change.
    const auto rows = [&](const char* name) { return Lines(FileText(Dir.Path / name)); };
    EXPECT_EQ(rows("a.csv")[1].substr(0, 40), rows("c.csv")[1].substr(0, 40));
    EXPECT_NE(rows("a.csv")[2].substr(0, 40), rows("c.csv")[2].substr(0, 40));

    ASSERT_EQ(Sim("--set population.size=30 --steps 1 --trace d.jsonl").Status, 0);
    EXPECT_EQ(FirstBotCount("d.jsonl"), 30u);
}

TEST_F(SettingsOptionsTest, ABadSettingsFileStopsBeforeAnythingIsCreated) {
    Dir.Write("bad.toml", "[population]\nsize = 30\n\n[bot]\nhealth = 0\n");
    Dir.Write("broken.toml", "[population\n");
    Dir.Write("clash.toml", "[population]\nsize = 30\nsurvivors = 30\n");
    const struct {
        std::string Args;
        std::string Message;
    } cases[] = {
        {"--settings bad.toml",
         "fraymind-sim: --settings: bad.toml:5: bot.health: expected a whole number from 1 to "
         "1000, got 0\n"},
        {"--settings broken.toml", "fraymind-sim: --settings: broken.toml:1:12: not valid TOML: "},
        {"--settings clash.toml",
         "fraymind-sim: settings: population.survivors must be fewer than population.size, got "
         "30 survivors of 30 (population.survivors from clash.toml:3, population.size from "
         "clash.toml:2)\n"},
        // A later --set mends what the file breaks, and the other way round.
        {"--settings clash.toml --set population.size=20 --set population.survivors=21",
         "got 21 survivors of 20 (population.survivors from --set, population.size from --set)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        const ProgramRun run = Sim(c.Args + " --trace t.jsonl --save p.json");
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_FALSE(fs::exists(Dir.Path / "t.jsonl"));
        EXPECT_FALSE(fs::exists(Dir.Path / "p.json"));
    }
    const ProgramRun mended =
        Sim("--settings clash.toml --set population.survivors=8 --steps 1 --trace t.jsonl");
    EXPECT_EQ(mended.Status, 0) << mended.Err;
}

TEST_F(SettingsOptionsTest, ALoadedPopulationBringsItsSettingsUnlessOverridden) {
    ASSERT_EQ(Sim("--seed 2 --generations 1 --set population.size=30 --set "
                  "population.survivors=10 --set population.generation_steps=500 --set "
                  "network.hidden_layers=2 --set network.neurons_per_hidden=4 --arena 400x300 "
                  "--save p.json")
                  .Status,
              0);
    const Result<PopulationWithSettings> saved = ReadPopulationAndSettings(Dir.Path / "p.json", {});
    ASSERT_TRUE(saved.Ok()) << saved.Error();
    EXPECT_EQ(saved->Settings.Evolution.PopulationSize, 30);
    EXPECT_EQ(saved->Settings.Arena.Width, 400);
    ASSERT_EQ(saved->Population.History.size(), 1u);

    // Its settings are the run's: the trace says so, and --print-settings shows them.
    ASSERT_EQ(Sim("--seed 3 --steps 1 --load p.json --trace t.jsonl").Status, 0);
    EXPECT_EQ(TraceSettings("t.jsonl"), json::parse(SettingsJson(saved->Settings)));
    EXPECT_EQ(FirstBotCount("t.jsonl"), 30u);
    ProgramRun run = Sim("--load p.json --print-settings");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, WriteSettingsToml(saved->Settings));

    // Given settings win over the file's, in the usual order, the arena last.
    Dir.Write("more.toml", "[population]\nmutation_amplitude = 0.5\nsize = 40\n");
    run = Sim("--load p.json --settings more.toml --set population.size=35 --arena 500x500 "
              "--print-settings");
    ASSERT_EQ(run.Status, 0) << run.Err;
    RunSettings expected = saved->Settings;
    expected.Evolution.MutationAmplitude = 0.5;
    expected.Evolution.PopulationSize = 35;
    expected.Arena = {500, 500};
    EXPECT_EQ(run.Out, WriteSettingsToml(expected));

    // ... but not the shape of its networks, nor a size its bots do not fit.
    const struct {
        std::string Args;
        std::string Message;
    } cases[] = {
        {"--set network.neurons_per_hidden=8",
         "fraymind-sim: --load: p.json: the networks in the file have 2 hidden layers of 4 "
         "neurons (42 weights), but the settings in force ask for 2 hidden layers of 8 neurons "
         "(114 weights)\n"},
        {"--set population.size=20",
         "fraymind-sim: --load: p.json: has 30 bots; a population has 10 to 20\n"},
        {"--set population.size=10",
         "fraymind-sim: --load: p.json: its settings with those given: population.survivors "
         "must be fewer than population.size, got 10 survivors of 10 (population.size from "
         "--set)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        run = Sim("--load p.json --steps 1 --trace u.jsonl " + c.Args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(Dir.Path / "u.jsonl"));
    }

    // Saved again, the file keeps its settings and adds to its history.
    ASSERT_EQ(Sim("--seed 4 --generations 1 --load p.json --save p.json").Status, 0);
    const Result<PopulationWithSettings> again = ReadPopulationAndSettings(Dir.Path / "p.json", {});
    ASSERT_TRUE(again.Ok()) << again.Error();
    EXPECT_EQ(again->Settings, saved->Settings);
    ASSERT_EQ(again->Population.History.size(), 2u);
    EXPECT_EQ(again->Population.History[0], saved->Population.History[0]);
    EXPECT_EQ(again->Population.History[1].Generation, 2);
}

} // namespace
