#include "run/settings_table.h"

#include "run/run.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace fraymind {
namespace {

TEST(SettingsTable, DefaultsAreTheModelsValuesAndInRange) {
    const RunSettings defaults;
    EXPECT_TRUE(CheckSettings(defaults).Ok()) << CheckSettings(defaults).Error();
    const auto value = [&](const char* key) { return FindSetting(key)->Get(defaults); };
    EXPECT_EQ(value("population.size"), 20);
    EXPECT_EQ(value("population.survivors"), 6);
    EXPECT_EQ(value("population.generation_steps"), 15000);
    EXPECT_EQ(value("population.mutation_amplitude"), 2.6);
    EXPECT_EQ(value("network.neurons_per_hidden"), 8);
    EXPECT_EQ(value("bot.firing_cone_cosine"), 0.99);
    EXPECT_EQ(value("bullet.speed"), 3.5);
    EXPECT_EQ(value("scoring.close_range"), 200.0 / 3.0);
}

// Each entry of the table reaches a field of its own: setting one changes nothing else.
TEST(SettingsTable, EverySettingHasAFieldOfItsOwn) {
    std::set<std::string> keys;
    for (const SettingSpec& spec : SettingSpecs()) {
        SCOPED_TRACE(spec.Key());
        EXPECT_TRUE(keys.insert(spec.Key()).second) << "key twice";
        EXPECT_EQ(FindSetting(spec.Key()), &spec);
        RunSettings settings;
        const double other = spec.Get(settings) == spec.Max ? spec.Min : spec.Max;
        spec.Set(settings, other);
        EXPECT_EQ(spec.Get(settings), other);
        for (const SettingSpec& rest : SettingSpecs()) {
            if (&rest == &spec) continue;
            EXPECT_EQ(rest.Get(settings), rest.Get(RunSettings{})) << rest.Key();
        }
    }
    EXPECT_EQ(SettingGroups(), (std::vector<std::string_view>{"arena", "population", "network",
                                                              "bot", "scoring", "bullet"}));
}

TEST(SettingsTable, ValuesAreWrittenToReadBack) {
    const auto format = [](const char* key, double value) {
        return FindSetting(key)->Format(value);
    };
    EXPECT_EQ(format("population.size", 30), "30");
    EXPECT_EQ(format("population.mutation_amplitude", 2.6), "2.6");
    EXPECT_EQ(format("population.mutation_amplitude", 3), "3.0");
    EXPECT_EQ(format("scoring.close_range", 200.0 / 3.0), "66.66666666666667");
    EXPECT_EQ(format("bot.wall_margin", 1e-5), "1e-05");
    // A float is written as the float it is, not as the double it widens to.
    EXPECT_EQ(format("bullet.speed", double(0.1f)), "0.1");
    EXPECT_EQ(FindSetting("population.size")->Accepts(), "a whole number from 3 to 1000");
    EXPECT_EQ(FindSetting("bullet.speed")->Accepts(), "a number from 0.1 to 1000");
}

struct Assignment {
    std::string Text;
    std::string Error; ///< empty when accepted
    double Value = 0;
};

TEST(SettingsTable, AssignmentsAreCheckedWhole) {
    const std::vector<Assignment> cases = {
        {"population.size=30", "", 30},
        {"population.size=1000", "", 1000},
        {"population.mutation_amplitude=0.25", "", 0.25},
        {"population.mutation_amplitude=3", "", 3},
        {"bot.wall_margin=1e-3", "", 1e-3},
        {"population.survivor_start_score=-2.5", "", -2.5},
        {"population.size", "'population.size' is not KEY=VALUE, such as population.size=30"},
        {"population.sise=3",
         "unknown setting 'population.sise'; population has size, survivors, generation_steps, "
         "crossings_per_pair, mutation_amplitude, survivor_start_score"},
        {"size=3", "unknown setting 'size'; a setting is GROUP.NAME, with GROUP one of arena, "
                   "population, network, bot, scoring, bullet"},
        {"population.size=", "population.size: expected a whole number from 3 to 1000, got ''"},
        {"population.size=2", "population.size: expected a whole number from 3 to 1000, got 2"},
        {"population.size=1001",
         "population.size: expected a whole number from 3 to 1000, got 1001"},
        {"population.size=30.0",
         "population.size: expected a whole number from 3 to 1000, got 30.0"},
        {"population.size=99999999999999999999",
         "population.size: expected a whole number from 3 to 1000, got 99999999999999999999"},
        {"population.size= 30",
         "population.size: expected a whole number from 3 to 1000, got ' 30'"},
        {"bot.turn_gain=inf", "bot.turn_gain: expected a number from 0 to 10, got 'inf'"},
        {"bot.turn_gain=nan", "bot.turn_gain: expected a number from 0 to 10, got 'nan'"},
        {"bot.turn_gain=0x1p3", "bot.turn_gain: expected a number from 0 to 10, got '0x1p3'"},
        {"bot.turn_gain=10.000001", "bot.turn_gain: expected a number from 0 to 10, got 10.000001"},
        {"bot.turn_gain=1e999", "bot.turn_gain: expected a number from 0 to 10, got '1e999'"},
        {"network.neurons_per_hidden=0",
         "network.neurons_per_hidden: expected a whole number from 1 to 64, got 0"},
        {"network.hidden_layers=5",
         "network.hidden_layers: expected a whole number from 0 to 4, got 5"},
    };
    for (const Assignment& c : cases) {
        SCOPED_TRACE(c.Text);
        const Result<SettingChange> change = ParseSettingAssignment(c.Text, "--set");
        if (c.Error.empty()) {
            ASSERT_TRUE(change.Ok()) << change.Error();
            EXPECT_EQ(change->Value, c.Value);
            EXPECT_EQ(change->Origin, "--set");
        } else {
            ASSERT_FALSE(change.Ok());
            EXPECT_EQ(change.Error(), c.Error);
        }
    }
}

TEST(SettingsTable, LaterChangesWinAndTheWholeIsChecked) {
    const auto change = [](const char* text, const char* origin) {
        Result<SettingChange> c = ParseSettingAssignment(text, origin);
        EXPECT_TRUE(c.Ok()) << c.Error();
        return *c;
    };
    const std::vector<SettingChange> changes = {change("population.size=8", "a.toml:2"),
                                                change("population.size=30", "--set"),
                                                change("population.survivors=12", "--set")};
    const Result<RunSettings> applied = ApplySettingChanges(RunSettings{}, changes);
    ASSERT_TRUE(applied.Ok()) << applied.Error();
    EXPECT_EQ(applied->Evolution.PopulationSize, 30);
    EXPECT_EQ(applied->Evolution.Survivors, 12);

    // Fine one by one, refused together; the message says where each came from.
    const std::vector<SettingChange> clash = {change("population.size=8", "a.toml:2"),
                                              change("population.survivors=12", "--set")};
    const Result<RunSettings> refused = ApplySettingChanges(RunSettings{}, clash);
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Error(), "population.survivors must be fewer than population.size, got 12 "
                               "survivors of 8 (population.survivors from --set, "
                               "population.size from a.toml:2)");

    // A change made by hand is checked too.
    const SettingChange wild{FindSetting("bullet.lifetime"), 0.5, "here"};
    const Result<RunSettings> wrong = ApplySettingChanges(RunSettings{}, {&wild, 1});
    ASSERT_FALSE(wrong.Ok());
    EXPECT_EQ(wrong.Error(),
              "here: bullet.lifetime: expected a whole number from 1 to 10000, got 0.5");
}

TEST(SettingsTable, SettingsOutOfRangeAreRefusedWhole) {
    RunSettings settings;
    settings.World.Bullet.Lifetime = 0;
    const Result<void> checked = CheckSettings(settings);
    ASSERT_FALSE(checked.Ok());
    EXPECT_EQ(checked.Error(), "bullet.lifetime: expected a whole number from 1 to 10000, got 0");
    settings = RunSettings{};
    settings.Evolution.Survivors = 20;
    EXPECT_EQ(CheckSettings(settings).Error(),
              "population.survivors must be fewer than population.size, got 20 survivors of 20");
}

} // namespace
} // namespace fraymind
