// The side windows wired to the main window as the program wires them.
#include "program_fixture.h"

#include "ui/Image32.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

#include "render/arena.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class SideWindows : public ProgramFixture {
  protected:
    void HoverScoreCell(int col, int row) {
        TStringGrid& grid = *form3.SG_Score;
        const QPointF local = grid.CellRect(col, row).center() + grid.ClientOrigin();
        QMouseEvent event(QEvent::MouseMove, local, grid.mapToGlobal(local), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&grid, &event);
    }
};

} // namespace

TEST_F(SideWindows, BeforeStartBothWindowsShowNoBots) {
    form1.showscores1->trigger();
    form1.showGNomes1->trigger();
    Settle();
    ASSERT_TRUE(form3.isVisible());
    ASSERT_TRUE(form2.isVisible());
    const TStringGrid& scores = *form3.SG_Score;
    ASSERT_EQ(scores.RowCount(), 5);
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_FALSE(scores.CellLook(col, row).TextDrawn);
    const TStringGrid& genome = *form2.SG_Weights;
    ASSERT_EQ(genome.RowCount(), 1);
    ASSERT_EQ(genome.ColCount(), 2);
    EXPECT_FALSE(genome.CellLook(0, 0).TextDrawn);
    EXPECT_FALSE(genome.CellLook(1, 0).TextDrawn);
    HoverScoreCell(0, 1);
    EXPECT_EQ(form3.HoverId, -1);
}

TEST_F(SideWindows, StartFillsBothTablesInRankingOrder) {
    Start();
    const TWorld& world = form1.World();
    ASSERT_EQ(form3.SG_Score->RowCount(), 20);
    ASSERT_EQ(form2.SG_Weights->RowCount(), 21);
    EXPECT_EQ(form2.SG_Weights->ColCount(), 43);
    for (int i = 0; i < 20; ++i) {
        const QString id = QString::number(world.Bots[i]->Id);
        EXPECT_EQ(form3.SG_Score->CellLook(1, i).Text, id);
        EXPECT_EQ(form2.SG_Weights->CellLook(0, i + 1).Text, id);
    }
}

// The arena's next frame draws the hovered bot 14 x 14 in red. The bots stand apart so that
// nothing else is drawn over it.
TEST_F(SideWindows, HoveringARowEnlargesThatBotInTheArena) {
    Start();
    TWorld& world = form1.World();
    for (int i = 0; i < 20; ++i) {
        world.Bots[i]->Pos = TVec{30, 20 + 30 * static_cast<float>(i)};
        world.Bots[i]->Heading = TVec{0, 1};
    }
    world.Bots[3]->Pos = TVec{300, 300};
    form3.show();
    Settle();
    HoverScoreCell(0, 3);
    const int hovered = world.Bots[3]->Id;
    ASSERT_EQ(form3.HoverId, hovered);

    form1.TTimer();
    const TBot* bot = nullptr;
    for (const auto& b : world.Bots)
        if (b->Id == hovered) bot = b.get();
    ASSERT_NE(bot, nullptr);
    const TBitmap32& bitmap = form1.Dis->Bitmap();
    const int x = RoundToPixel(bot->Pos.X);
    const int y = RoundToPixel(bot->Pos.Y);
    int red = 0;
    for (int py = y - 7; py < y + 7; ++py)
        for (int px = x - 7; px < x + 7; ++px)
            if (bitmap.Pixel(px, py) == arena_colors::HoverBody) ++red;
    // The heading and side lines start at the centre and cross the body.
    EXPECT_GE(red, 14 * 14 - 2 * 8);
    for (int py = y - 7; py < y + 7; ++py) {
        EXPECT_NE(bitmap.Pixel(x - 8, py), arena_colors::HoverBody);
        EXPECT_NE(bitmap.Pixel(x + 7, py), arena_colors::HoverBody);
    }

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form3.SG_Score, &leave);
    EXPECT_EQ(form3.HoverId, -1);
    form1.TTimer();
    EXPECT_NE(bitmap.Pixel(RoundToPixel(bot->Pos.X) - 6, RoundToPixel(bot->Pos.Y) + 5),
              arena_colors::HoverBody);
}
