// --load and --save of fraymind-sim, through the real binary.
#include "formats/population.h"
#include "sim/world.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {
struct TRun {
    int Status = -1;
    std::string Err;
};

class PopulationOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fraymind-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }

    /// Runs fraymind-sim in Dir with the given arguments (file names relative to Dir).
    TRun Sim(const std::string& args) const {
        const std::string command = "cd '" + Dir.string() + "' && '" FRAYMIND_SIM_PATH "' " + args +
                                    " >/dev/null 2>'" + (Dir / "stderr.txt").string() + "'";
        TRun run;
        const int raw = std::system(command.c_str());
        run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.Err = Contents(Dir / "stderr.txt");
        fs::remove(Dir / "stderr.txt");
        return run;
    }
    static std::string Contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    TPopulation Read(const std::string& name) const {
        const TPopulationRead read = ReadPopulationFile(Dir / name);
        EXPECT_TRUE(read.Population) << read.Error;
        return read.Population.value_or(TPopulation{});
    }

    fs::path Dir;
};

TEST_F(PopulationOptionsTest, SavedPopulationLoadsAndEvolvesAsInTheCore) {
    ASSERT_EQ(Sim("--seed 5 --generations 1 --save first.json").Status, 0);
    const TPopulation first = Read("first.json");
    EXPECT_EQ(first.Generation, 1);
    EXPECT_EQ(first.NextBotId, 34);
    EXPECT_EQ(first.Bots.size(), 20u);

    // Loading and saving with no generation change in between gives the same file back.
    ASSERT_EQ(Sim("--seed 6 --steps 1 --load first.json --save same.json").Status, 0);
    EXPECT_EQ(Contents(Dir / "same.json"), Contents(Dir / "first.json"));

    // One more generation from the file equals what the core does with it and that seed.
    ASSERT_EQ(Sim("--seed 7 --generations 1 --load first.json --save second.json").Status, 0);
    TWorld world(7);
    world.SetArenaSize(796, 695);
    ApplyPopulation(world, first);
    while (world.Generation == first.Generation)
        world.AdvanceFrame(20);
    EXPECT_EQ(Read("second.json"), CapturePopulation(world));
    EXPECT_EQ(Read("second.json").Generation, 2);

    // Saving over the file that was loaded is allowed.
    ASSERT_EQ(Sim("--seed 7 --generations 1 --load first.json --save first.json").Status, 0);
    EXPECT_EQ(Contents(Dir / "first.json"), Contents(Dir / "second.json"));
}

TEST_F(PopulationOptionsTest, BadLoadStopsBeforeAnythingIsCreated) {
    ASSERT_EQ(Sim("--seed 5 --steps 1 --save good.json").Status, 0);
    const std::string good = Contents(Dir / "good.json");
    std::ofstream(Dir / "truncated.json") << good.substr(0, good.size() / 2);
    nlohmann::json few = nlohmann::json::parse(good);
    few["bots"].erase(few["bots"].begin() + 5, few["bots"].end());
    std::ofstream(Dir / "few.json") << few.dump();

    const struct {
        std::string File;
        std::string Message;
    } cases[] = {
        {"absent.json", "--load: absent.json: no such file"},
        {"truncated.json", "--load: truncated.json: not valid JSON: "},
        {"few.json", "--load: few.json: has 5 bots; a population has 6 to 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const TRun run = Sim("--load " + c.File + " --save out.json --stats stats.csv");
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find("fraymind-sim: " + c.Message), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(Dir / "out.json"));
        EXPECT_FALSE(fs::exists(Dir / "stats.csv"));
    }
}

TEST_F(PopulationOptionsTest, SaveTargetIsCheckedBeforeTheRun) {
    ASSERT_EQ(Sim("--seed 5 --steps 1 --save good.json").Status, 0);
    fs::create_directory(Dir / "folder");
    const struct {
        std::string Args;
        std::string Message;
    } cases[] = {
        {"--save missing/p.json", "--save: cannot write 'missing/p.json'"},
        {"--save folder", "--save: cannot write 'folder'"},
        {"--save p.json --stats p.json", "--stats and --save name the same file 'p.json'"},
        {"--load good.json --trace good.json", "--load and --trace name the same file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        const TRun run = Sim("--steps 1 " + c.Args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
    EXPECT_FALSE(fs::exists(Dir / "p.json"));
}
} // namespace
