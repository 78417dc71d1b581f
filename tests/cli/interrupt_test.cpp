// Ctrl-C and SIGTERM during a run of fraymind-sim, through the real binary: the first one ends
// the run after the step under way with every output completed, a second one at once.
#include "support/run_program.h"

#include "formats/population_file.h"
#include "run/settings.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using fraymind_test::BackgroundProgram;
using fraymind_test::FileText;
using fraymind_test::Lines;
using fraymind_test::ProgramRun;
using fraymind_test::TempDir;

namespace {

/// Waits until the file at path has some content, for at most a minute.
bool WaitForContent(const fs::path& path) {
    for (int i = 0; i < 6000; ++i) {
        std::error_code ec;
        if (fs::file_size(path, ec) > 0 && !ec) return true;
        ::usleep(10000);
    }
    return false;
}

struct InterruptCase {
    int Signal;
    const char* Name;
    int Status;
};

TEST(Interrupts, TheFirstSignalCompletesEveryOutputAndExitsWith128PlusIt) {
    for (const InterruptCase& c :
         {InterruptCase{SIGINT, "SIGINT", 130}, InterruptCase{SIGTERM, "SIGTERM", 143}}) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        // A run far longer than the test: only the signal ends it.
        BackgroundProgram sim(FRAYMIND_SIM_PATH,
                              {"--seed", "8", "--generations", "100000", "--trace", "t.jsonl",
                               "--stats", "s.csv", "--save", "p.json"},
                              dir.Path);
        ASSERT_TRUE(WaitForContent(dir.Path / "t.jsonl"));
        sim.Send(c.Signal);
        const ProgramRun run = sim.Wait(120);
        EXPECT_EQ(run.Signal, 0);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_NE(run.Err.find(std::string("fraymind-sim: interrupted by ") + c.Name +
                               ": stopped after "),
                  std::string::npos)
            << run.Err;

        // Whole lines only, up to the last step run.
        const std::string trace = FileText(dir.Path / "t.jsonl");
        ASSERT_TRUE(trace.ends_with("\n"));
        const std::vector<std::string> lines = Lines(trace);
        nlohmann::json last;
        for (const std::string& line : lines)
            ASSERT_NO_THROW(last = nlohmann::json::parse(line)) << line.substr(0, 80);
        EXPECT_TRUE(FileText(dir.Path / "s.csv").starts_with("generation,steps,"));
        // The population as it stands at that step.
        const fraymind::Result<fraymind::Population> saved =
            fraymind::ReadPopulationFile(dir.Path / "p.json", fraymind::RunSettings{});
        ASSERT_TRUE(saved.Ok()) << saved.Error();
        EXPECT_EQ(saved->Generation, last["gen"]);
    }
}

TEST(Interrupts, ASecondSignalEndsTheRunAtOnce) {
    TempDir dir;
    // A trace into a pipe that nobody drains: the runner soon waits in a write that does not
    // end, and the first signal cannot finish the run.
    ASSERT_EQ(::mkfifo((dir.Path / "pipe").c_str(), 0600), 0);
    const int reader = ::open((dir.Path / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    BackgroundProgram sim(FRAYMIND_SIM_PATH,
                          {"--seed", "8", "--generations", "100", "--trace", "pipe"}, dir.Path);
    ::usleep(500000);
    sim.Send(SIGTERM);
    ::usleep(300000);
    EXPECT_TRUE(sim.Running()) << "the first signal waits for the step under way";
    sim.Send(SIGTERM);
    const ProgramRun run = sim.Wait(60);
    EXPECT_EQ(run.Signal, SIGTERM);
    ::close(reader);
}

} // namespace
