// fraymind-sim --png, through the real binary: the picture holds the pixels of the arena
// drawing for the state the run ends in, and a refused path creates nothing.
#include "support/run_program.h"

#include "render/arena_drawing.h"
#include "render/bitmap.h"
#include "run/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#ifdef FRAYMIND_PNG
#include <QImage>
#endif

namespace fs = std::filesystem;
using namespace fraymind;
using fraymind_test::RunSim;
using fraymind_test::TempDir;

namespace {
std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename());
    return names;
}
} // namespace

#ifdef FRAYMIND_PNG

namespace {
/// Where the labels go: the recorder keeps each label's corner and length.
struct LabelBoxes : TextRenderer {
    struct Box {
        int x, y, length;
    };
    std::vector<Box> boxes;
    void DrawText(Bitmap32&, int x, int y, std::string_view text) override {
        boxes.push_back({x, y, static_cast<int>(text.size())});
    }
    /// Whether (x, y) can hold ink of a label: 8-pixel glyphs are at most 7 wide and 11 high
    /// in the serif stand-in, with a pixel of slack on each side.
    bool Covers(int x, int y) const {
        for (const Box& b : boxes)
            if (x >= b.x - 1 && x < b.x + 8 * b.length + 1 && y >= b.y - 1 && y < b.y + 12)
                return true;
        return false;
    }
};
} // namespace

TEST(SimPngTest, PictureHoldsTheArenaDrawingOfTheLastState) {
    TempDir dir;
    const fs::path png = dir.Path / "a.png";
    const auto run = RunSim({"--seed", "3", "--steps", "500", "--png", png.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(png.string()), "PNG"));
    ASSERT_EQ(picture.width(), 796);
    ASSERT_EQ(picture.height(), 695);

    // The same state in this process: seed 3, the default arena, 500 steps.
    fraymind::Run world(RunSettings{}, 3);
    world.Start();
    std::int64_t done = 0;
    while (done < 500)
        done += world.AdvanceFrame(20, 500 - done);
    Bitmap32 expected(796, 695);
    LabelBoxes labels;
    expected.SetTextRenderer(&labels);
    DrawArena(world.GetWorld(), expected, -1);
    ASSERT_EQ(labels.boxes.size(), 20u);

    int wrong = 0;
    int labelInk = 0;
    for (int y = 0; y < 695; ++y)
        for (int x = 0; x < 796; ++x) {
            const std::uint32_t got = picture.pixel(x, y) & 0xFFFFFFu;
            const std::uint32_t want = expected.Pixel(x, y) & 0xFFFFFFu;
            if (got == want) continue;
            if (labels.Covers(x, y) &&
                (got == arena_colors::LabelText || got == arena_colors::SurvivorLabelText)) {
                ++labelInk;
                continue;
            }
            if (++wrong <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(labelInk, 20); // every label shows some ink
}

TEST(SimPngTest, PictureAndPopulationFileAreBothWritten) {
    TempDir dir;
    const auto run =
        RunSim({"--seed", "4", "--steps", "3", "--save", (dir.Path / "pop.json").string(), "--png",
                (dir.Path / "arena.png").string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(FilesIn(dir.Path), (std::set<std::string>{"arena.png", "pop.json"}));
}

// Both pictures in one run: Qt is started once for the two; a second start after the first
// had ended aborted the runner.
TEST(SimPngTest, ArenaAndMapsInOneRun) {
    TempDir dir;
    const fs::path arena = dir.Path / "arena.png";
    const fs::path maps = dir.Path / "maps.png";
    const auto run = RunSim(
        {"--seed", "3", "--steps", "50", "--png", arena.string(), "--map-png", maps.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    for (const fs::path& png : {arena, maps}) {
        QImage picture;
        EXPECT_TRUE(picture.load(QString::fromStdString(png.string()), "PNG")) << png;
    }
}

TEST(SimPngTest, RefusedPathExitsWith2AndCreatesNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> args; // "{dir}" stands for the test's folder
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing folder", {"--png", "{dir}/no/such/a.png"}, "does not exist"},
        {"a folder", {"--png", "{dir}"}, "it is a folder"},
        {"same as the stats file",
         {"--png", "{dir}/out", "--stats", "{dir}/out"},
         "name the same file"},
        {"no file name", {"--png"}, "missing value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> args = {"--seed", "1", "--steps", "2"};
        for (std::string a : c.args) {
            if (const auto at = a.find("{dir}"); at != std::string::npos)
                a.replace(at, 5, dir.Path.string());
            args.push_back(a);
        }
        const auto run = RunSim(args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find("--png"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
        EXPECT_TRUE(FilesIn(dir.Path).empty());
    }
}

// Qt takes longer to load than a short run takes: the runner loads it with the picture
// module, and only when a picture is asked for.
TEST(SimPngTest, TheRunnerItselfNeedsNoQtLibrary) {
    const auto libraries = fraymind_test::RunProgram("/usr/bin/ldd", {FRAYMIND_SIM_PATH});
    ASSERT_EQ(libraries.Status, 0) << libraries.Err;
    EXPECT_NE(libraries.Out.find("libc.so"), std::string::npos) << libraries.Out;
    EXPECT_EQ(libraries.Out.find("Qt"), std::string::npos) << libraries.Out;
}

// A runner without its picture module (copied away from it, say) still runs without
// pictures; asked for one, it refuses before any file is made, saying where it looked.
TEST(SimPngTest, WithoutThePictureModulePicturesAreRefusedUpFront) {
    TempDir dir;
    const fs::path alone = dir.Path / "bin" / "fraymind-sim";
    fs::create_directories(alone.parent_path());
    fs::copy_file(FRAYMIND_SIM_PATH, alone);
    const fs::path out = dir.Path / "out";
    fs::create_directories(out);
    const auto plain = fraymind_test::RunProgram(alone.string(), {"--seed", "1", "--steps", "5"});
    EXPECT_EQ(plain.Status, 0) << plain.Err;

    for (const std::string option : {"--png", "--map-png"}) {
        SCOPED_TRACE(option);
        const auto run = fraymind_test::RunProgram(
            alone.string(), {"--seed", "1", "--steps", "5", "--stats", (out / "s.csv").string(),
                             option, (out / "a.png").string()});
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find(option + ": cannot find the picture module"), std::string::npos)
            << run.Err;
        EXPECT_NE(run.Err.find((alone.parent_path() / "fraymind-sim-pictures.so").string()),
                  std::string::npos)
            << run.Err;
        EXPECT_TRUE(FilesIn(out).empty());
    }
}

#else

TEST(SimPngTest, BuildWithoutQtRefusesPng) {
    TempDir dir;
    const auto run = RunSim({"--steps", "1", "--png", (dir.Path / "a.png").string()});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("built without Qt"), std::string::npos) << run.Err;
    EXPECT_TRUE(FilesIn(dir.Path).empty());
}

#endif
