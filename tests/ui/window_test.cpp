#include "ui/Image32.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

#include "render/arena.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
/// Lets pending events (layout, resize, show) run.
void Settle() {
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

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

class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest() : form2(form1), form3(form1, form1.World()) {
        form1.SetSideWindows(form2, form3);
        form1.show();
        Settle();
    }

    /// "start", with the timer held so that the test decides when ticks happen.
    void Start() {
        form1.start1->trigger();
        form1.T->stop();
    }

    TForm1 form1;
    TForm2 form2;
    TForm3 form3;
};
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
    EXPECT_EQ(view, (std::vector<std::string>{"show scores", "show GNomes"}));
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

TEST_F(MainWindowTest, FileCommandsShowTheirDialogAndChangeNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("population.txt");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a population");
    }
    const QString fresh = dir.filePath("saved.txt");

    for (const bool started : {false, true}) {
        if (started) Start();
        for (const int answer : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
            SCOPED_TRACE(::testing::Message() << "started " << started << ", answer " << answer);
            std::vector<QFileDialog::AcceptMode> shown;
            form1.ExecDialog = [&](QFileDialog& dialog) {
                shown.push_back(dialog.acceptMode());
                dialog.selectFile(dialog.acceptMode() == QFileDialog::AcceptSave ? fresh
                                                                                 : existing);
                return answer;
            };
            const RunState before = StateOf(form1.World());
            form1.SaveToFile1->trigger();
            form1.LoadFromFile1->trigger();
            EXPECT_EQ(shown, (std::vector<QFileDialog::AcceptMode>{QFileDialog::AcceptSave,
                                                                   QFileDialog::AcceptOpen}));
            EXPECT_EQ(StateOf(form1.World()), before);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"population.txt"});
            QFile file(existing);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "not a population");
        }
    }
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
