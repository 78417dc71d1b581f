#include "program_fixture.h"

#include "ui/Image32.h"
#include "ui/ProgressWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

#include "formats/population.h"
#include "render/arena.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

/// Everything about a run that a command could change.
struct RunState {
    std::vector<std::vector<double>> bots; // id, position, heading, score, health, weights
    int roundTicks, generation, bullets, nextBotId;
    bool operator==(const RunState&) const = default;
};

RunState StateOf(const TWorld& world) {
    RunState s{{},
               world.RoundTicks,
               world.Generation,
               static_cast<int>(world.Bullets.size()),
               world.NextBotId};
    for (const auto& bot : world.Bots) {
        std::vector<double> row = {double(bot->Id),     bot->Pos.X,        bot->Pos.Y,
                                   bot->Heading.X,      bot->Heading.Y,    bot->Score,
                                   double(bot->Health), double(bot->Elite)};
        const FNumArray weights = bot->Brain->CollectWeights();
        row.insert(row.end(), weights.begin(), weights.end());
        s.bots.push_back(row);
    }
    return s;
}

std::vector<const TBot*> BotsOf(const TWorld& world) {
    std::vector<const TBot*> bots;
    for (const auto& bot : world.Bots)
        bots.push_back(bot.get());
    return bots;
}

using MainWindowTest = ProgramFixture;
} // namespace

TEST_F(MainWindowTest, OpensIdleAtItsPlaceWithTheArenaSizedToTheView) {
    EXPECT_EQ(form1.windowTitle(), "Fraymind");
    EXPECT_EQ(form1.pos(), QPoint(50, 50));
    EXPECT_EQ(form1.frameGeometry().width(),
              QGuiApplication::primaryScreen()->geometry().width() - 290);
    EXPECT_EQ(form1.L_Gen->text(), "generation");
    EXPECT_TRUE(form1.ApplicationTitle().isEmpty());
    EXPECT_TRUE(form1.start1->isEnabled());
    EXPECT_FALSE(form1.T->isActive());
    EXPECT_EQ(form1.T->interval(), 1);
    EXPECT_EQ(form1.TB_Speed->minimum(), 0);
    EXPECT_EQ(form1.TB_Speed->maximum(), 20);
    EXPECT_EQ(form1.TB_Speed->value(), 0);
    EXPECT_TRUE(form1.World().Bots.empty());
    EXPECT_FALSE(form2.isVisible());
    EXPECT_FALSE(form3.isVisible());
    EXPECT_EQ(form3.HoverId, -1);

    const TWorld& world = form1.World();
    ASSERT_GT(form1.Dis->width(), 0);
    ASSERT_GT(form1.Dis->height(), 0);
    EXPECT_EQ(world.ArenaWidth, form1.Dis->width());
    EXPECT_EQ(world.ArenaHeight, form1.Dis->height());
    EXPECT_EQ(form1.Dis->Bitmap().Width(), form1.Dis->width());
    EXPECT_EQ(form1.Dis->Bitmap().Height(), form1.Dis->height());
}

TEST_F(MainWindowTest, MenusHoldTheCommandsWithoutShortcuts) {
    std::vector<std::string> file;
    for (const QAction* a : form1.file1->actions())
        file.push_back(a->text().toStdString());
    EXPECT_EQ(file,
              (std::vector<std::string>{"start", "reset bots", "", "SaveToFile", "LoadFromFile"}));
    EXPECT_TRUE(form1.N1->isSeparator());
    std::vector<std::string> view;
    for (const QAction* a : form1.view1->actions())
        view.push_back(a->text().toStdString());
    EXPECT_EQ(view, (std::vector<std::string>{"show scores", "show GNomes", "show progress"}));
    for (const QMenu* menu : {form1.file1, form1.view1})
        for (const QAction* a : menu->actions()) {
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }
}

TEST_F(MainWindowTest, StartRunsOnceAndShowsTheFirstGeneration) {
    form1.start1->trigger();
    EXPECT_TRUE(form1.T->isActive());
    form1.T->stop();
    const TWorld& world = form1.World();
    ASSERT_EQ(world.Bots.size(), 20u);
    std::set<int> ids;
    for (const auto& bot : world.Bots)
        ids.insert(bot->Id);
    EXPECT_EQ(ids.size(), 20u);
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), 19);
    EXPECT_EQ(world.NextBotId, 20);
    EXPECT_FALSE(form1.start1->isEnabled());
    EXPECT_EQ(form1.L_Gen->text(), "generation: 1");
    EXPECT_EQ(form1.L_Gen->x() + form1.L_Gen->width(), 105); // grows to the left
    EXPECT_EQ(form1.ApplicationTitle(), "[1] - Fraymind");
    EXPECT_EQ(form1.windowTitle(), "Fraymind");
    EXPECT_EQ(form2.ShownBots, BotsOf(world));

    // The greyed item does nothing.
    const RunState before = StateOf(world);
    form1.start1->trigger();
    EXPECT_EQ(StateOf(world), before);
    EXPECT_FALSE(form1.T->isActive());
}

TEST_F(MainWindowTest, EachTickRunsTheSquareOfTheSliderPositionInSteps) {
    Start();
    const TWorld& world = form1.World();
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {1, 1}, {2, 4}, {7, 49}, {20, 400}};
    for (const auto& [position, steps] : cases) {
        form1.TB_Speed->setValue(position);
        const int before = world.RoundTicks;
        form1.TTimer();
        EXPECT_EQ(world.RoundTicks - before, steps) << "position " << position;
    }
}

TEST_F(MainWindowTest, AGenerationChangeUpdatesTheLabelTitleAndGenomeList) {
    Start();
    TWorld& world = form1.World();
    world.RoundTicks = TWorld::GenerationLength - 1;
    form1.TB_Speed->setValue(0);
    form1.TTimer();
    EXPECT_EQ(world.Generation, 1);
    EXPECT_EQ(world.RoundTicks, 0);
    EXPECT_EQ(form1.L_Gen->text(), "generation: 2");
    EXPECT_EQ(form1.ApplicationTitle(), "[2] - Fraymind");
    EXPECT_EQ(form1.windowTitle(), "Fraymind");
    EXPECT_EQ(form2.ShownBots, BotsOf(world));
    EXPECT_TRUE(form1.T->isActive()); // switched off and on again around the change
}

TEST_F(MainWindowTest, TheViewShowsTheDrawnArenaOpaquelyAtScaleOne) {
    Start();
    form1.TTimer();
    const TBitmap32& bitmap = form1.Dis->Bitmap();
    const QImage shown = form1.Dis->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.width(), bitmap.Width());
    ASSERT_EQ(shown.height(), bitmap.Height());
    int mismatches = 0;
    int dark = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::uint32_t want = bitmap.Pixel(x, y) & 0xFFFFFFu;
            mismatches += (shown.pixel(x, y) & 0xFFFFFFu) != want;
            dark += want == 0; // the bodies of ordinary bots: black with alpha 0
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(dark, 0);
}

TEST_F(MainWindowTest, ResizingChangesTheArenaAndTheNextFrameUsesTheNewSize) {
    Start();
    const TWorld& world = form1.World();
    const QSize before = form1.Dis->size();
    form1.resize(form1.width() - 150, form1.height() - 90);
    Settle();
    EXPECT_EQ(form1.Dis->size(), before - QSize(150, 90));
    EXPECT_EQ(world.ArenaWidth, form1.Dis->width());
    EXPECT_EQ(world.ArenaHeight, form1.Dis->height());
    EXPECT_FLOAT_EQ(world.ArenaDiagonal,
                    std::hypot(float(world.ArenaWidth), float(world.ArenaHeight)));
    // The run's seed comes from the clock: keep every bot and bullet away from the corner
    // that the check below reads.
    TWorld& arena = form1.World();
    arena.Bullets.clear();
    for (const auto& bot : arena.Bots)
        bot->Pos = TVec{100, 100};
    form1.TB_Speed->setValue(1);
    form1.TTimer();
    const TBitmap32& bitmap = form1.Dis->Bitmap();
    EXPECT_EQ(bitmap.Width(), form1.Dis->width());
    EXPECT_EQ(bitmap.Height(), form1.Dis->height());
    EXPECT_EQ(bitmap.Pixel(bitmap.Width() - 1, bitmap.Height() - 1) | 0xFF000000u,
              arena_colors::Background);
}

TEST_F(MainWindowTest, ResetBotsRestoresEveryBotButNotTheGeneration) {
    form1.resetbots1->trigger(); // before "start": nothing to reset
    EXPECT_TRUE(form1.World().Bots.empty());

    Start();
    TWorld& world = form1.World();
    for (int i = 0; i < 30; ++i)
        form1.TTimer();
    for (const auto& bot : world.Bots) {
        bot->Health = 2;
        bot->Score = 5.5f;
        bot->Elite = true;
    }
    const std::vector<const TBot*> order = BotsOf(world);
    const int ticks = world.RoundTicks;
    form1.resetbots1->trigger();
    for (const auto& bot : world.Bots) {
        EXPECT_EQ(bot->Health, bot->MaxHealth);
        EXPECT_EQ(bot->Score, 0.0f);
        EXPECT_FALSE(bot->Elite);
    }
    EXPECT_EQ(BotsOf(world), order);
    EXPECT_EQ(world.RoundTicks, ticks);
    EXPECT_EQ(form1.L_Gen->text(), "generation: 1");
}

/// Answers every file dialog with the given button after picking path in it, and records
/// the messages the window shows.
struct DialogScript {
    explicit DialogScript(TForm1& form) {
        form.ExecDialog = [this](QFileDialog& dialog) {
            shown.push_back(dialog.acceptMode());
            dialog.selectFile(path);
            return answer;
        };
        form.ShowMessage = [this](const QString&, const QString& text) {
            messages.push_back(text.toStdString());
        };
    }
    QString path;
    int answer = QDialog::Accepted;
    std::vector<QFileDialog::AcceptMode> shown;
    std::vector<std::string> messages;
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(MainWindowTest, CancelledFileDialogsChangeNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DialogScript script(form1);
    script.answer = QDialog::Rejected;
    script.path = dir.filePath("population.json");
    Start();
    const RunState before = StateOf(form1.World());
    form1.SaveToFile1->trigger();
    form1.LoadFromFile1->trigger();
    EXPECT_EQ(script.shown, (std::vector<QFileDialog::AcceptMode>{QFileDialog::AcceptSave,
                                                                  QFileDialog::AcceptOpen}));
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(StateOf(form1.World()), before);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(MainWindowTest, SaveBeforeStartSaysSoAndWritesNothing) {
    QTemporaryDir dir;
    DialogScript script(form1);
    script.path = dir.filePath("population.json");
    form1.SaveToFile1->trigger();
    EXPECT_TRUE(script.shown.empty());
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].find("no population"), std::string::npos);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(MainWindowTest, SavedPopulationLoadsBackIntoAFreshWindowAndStartsItsRun) {
    QTemporaryDir dir;
    const QString path = dir.filePath("population.json");
    Start();
    while (form1.World().Generation < 1)
        form1.World().AdvanceFrame(20);
    form1.T->stop();
    DialogScript script(form1);
    script.path = path;
    form1.SaveToFile1->trigger();
    ASSERT_TRUE(script.messages.empty()) << script.messages[0];
    const TPopulation saved = CapturePopulation(form1.World());

    TForm1 other;
    TForm2 otherGenome(other);
    TForm3 otherScores(other, other.World());
    other.SetSideWindows(otherGenome, otherScores);
    DialogScript otherScript(other);
    otherScript.path = path;
    other.LoadFromFile1->trigger();
    ASSERT_TRUE(otherScript.messages.empty()) << otherScript.messages[0];
    // The run starts as "start" would, with the saved bots, marks and generation.
    EXPECT_TRUE(other.T->isActive());
    EXPECT_FALSE(other.start1->isEnabled());
    EXPECT_EQ(other.L_Gen->text(), "generation: 2");
    EXPECT_EQ(other.ApplicationTitle(), "[2] - Fraymind");
    TPopulation loaded = CapturePopulation(other.World());
    EXPECT_EQ(loaded.Generation, saved.Generation);
    EXPECT_EQ(loaded.NextBotId, saved.NextBotId);
    auto byId = [](TPopulation p) {
        std::sort(p.Bots.begin(), p.Bots.end(),
                  [](const TBotRecord& a, const TBotRecord& b) { return a.Id < b.Id; });
        return p.Bots;
    };
    EXPECT_EQ(byId(loaded), byId(saved));
    EXPECT_EQ(otherGenome.ShownBots.size(), saved.Bots.size());
    other.T->stop();
}

TEST_F(MainWindowTest, FailedFileCommandsNameTheFileAndLeaveTheRunUntouched) {
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.json");
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"format\":\"fraymind-population\",\"version\":1,\"generation\":0,");
    }
    Start();
    form1.World().AdvanceFrame(5);
    const RunState before = StateOf(form1.World());
    DialogScript script(form1);

    script.path = bad;
    form1.LoadFromFile1->trigger();
    // A folder as the save target: the write fails whoever runs the test.
    script.path = dir.path();
    form1.SaveToFile1->trigger();

    ASSERT_EQ(script.messages.size(), 2u);
    EXPECT_NE(script.messages[0].find("bad.json"), std::string::npos) << script.messages[0];
    EXPECT_NE(script.messages[1].find(dir.path().toStdString()), std::string::npos)
        << script.messages[1];
    EXPECT_EQ(StateOf(form1.World()), before);
    EXPECT_EQ(ReadAll(bad), "{\"format\":\"fraymind-population\",\"version\":1,\"generation\":0,");
}

TEST_F(MainWindowTest, TheProgressChartGainsOnePointPerSeriesAtEachGenerationChange) {
    form1.showprogress1->trigger();
    EXPECT_TRUE(form1.Progress->isVisible());
    EXPECT_EQ(form1.Progress->PointCount(), 0);
    Start();
    EXPECT_EQ(form1.Progress->PointCount(), 0);
    for (int generation = 1; generation <= 2; ++generation) {
        while (form1.World().Generation < generation)
            form1.World().AdvanceFrame(20);
        for (const QLineSeries* series :
             {form1.Progress->BestSeries, form1.Progress->Top6Series, form1.Progress->MeanSeries})
            EXPECT_EQ(series->count(), generation);
        const TGenerationRecord& record = form1.World().History.back();
        EXPECT_EQ(form1.Progress->BestSeries->at(generation - 1),
                  QPointF(generation, record.BestScore));
        EXPECT_EQ(form1.Progress->Top6Series->at(generation - 1).y(), record.Top6MeanScore);
        EXPECT_EQ(form1.Progress->MeanSeries->at(generation - 1).y(), record.MeanScore);
    }
    form1.T->stop();
}

TEST_F(MainWindowTest, ViewCommandsShowTheSideWindowsBeforeAndDuringARun) {
    form1.showscores1->trigger();
    EXPECT_TRUE(form3.isVisible());
    EXPECT_EQ(form3.windowTitle(), "Highscore");
    form1.showGNomes1->trigger();
    EXPECT_TRUE(form2.isVisible());
    EXPECT_TRUE(form2.ShownBots.empty());
    form3.close();
    form2.close();
    Start();
    form1.showscores1->trigger();
    form1.showGNomes1->trigger();
    EXPECT_TRUE(form3.isVisible());
    EXPECT_TRUE(form2.isVisible());
}
