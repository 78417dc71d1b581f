#include "ui/Unit3.h"

#include "render/arena.h"
#include "render/bitmap.h"
#include "sim/world.h"

#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The main window, standing in as a plain window at (50, 50).
struct TMainStandIn : QWidget {
    TMainStandIn() { setGeometry(50, 50, 800, 740); }
};

// The main window stands in as a plain window at (50, 50); eight bots in an arena, placed
// apart, facing right, with scores and Elite flags that the tests name.
class ScoreWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        World.SetArenaSize(800, 600);
        const std::vector<float> scores = {31.5f, 20, 12.25f, 9, 1.5f, 0, -2, -3.75f};
        for (int i = 0; i < static_cast<int>(scores.size()); ++i) {
            auto bot = std::make_unique<TBot>(World, 100 + i);
            bot->Score = scores[i];
            bot->Pos = TVec{60.0f + 90.0f * static_cast<float>(i), 300.0f};
            bot->Heading = TVec{1, 0};
            World.Bots.push_back(std::move(bot));
        }
        World.Bots[2]->Elite = true;
        World.Bots[7]->Elite = true;
    }

    TStringGrid& Grid() { return *Form.SG_Score; }

    void MoveMouse(QPoint client) {
        const QPointF local = client + Grid().ClientOrigin();
        QMouseEvent event(QEvent::MouseMove, local, Grid().mapToGlobal(local), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Grid(), &event);
    }
    QPoint CenterOf(int col, int row) { return Grid().CellRect(col, row).center(); }

    TMainStandIn Main;
    TWorld World{7};
    TForm3 Form{Main, World};
};

} // namespace

TEST_F(ScoreWindow, SitsBesideTheMainWindowAsANarrowHiddenWindow) {
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Highscore"));
    EXPECT_EQ(Form.frameGeometry().topLeft(), QPoint(850, 50));
    EXPECT_EQ(Form.frameGeometry().width(), 190);
    EXPECT_EQ(Form.HoverId, -1);
    EXPECT_EQ(Grid().geometry(), Form.rect());
}

TEST_F(ScoreWindow, BeforeTheFirstGenerationFiveEmptyRowsAndNoHover) {
    TWorld empty(1);
    TForm3 form(Main, empty);
    TStringGrid& grid = *form.SG_Score;
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 0);
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_FALSE(grid.CellLook(col, row).TextDrawn);
    form.SG_ScoreMouseMove(grid.CellRect(1, 1).center().x(), grid.CellRect(1, 1).center().y());
    EXPECT_EQ(form.HoverId, -1);

    // A relayout with no bots leaves one empty row.
    form.LayoutScoreGrid();
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_FALSE(grid.CellLook(0, 0).TextDrawn);
}

TEST_F(ScoreWindow, RowsShowRankIdAndScoreInRankingOrder) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Form.LayoutScoreGrid();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString score4 = Grid().CellLook(2, 4).Text; // painted under English settings
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    ASSERT_EQ(Grid().RowCount(), 8);
    EXPECT_EQ(Grid().ColCount(), 3);
    EXPECT_EQ(Grid().FixedCols(), 1);
    EXPECT_EQ(Grid().DefaultColWidth(), 56);
    const std::vector<QString> scores = {"31,500", "20,000", "12,250", "9,000",
                                         "1,500",  "0,000",  "-2,000", "-3,750"};
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(Grid().CellLook(0, row).Text, QString::number(row + 1));
        EXPECT_EQ(Grid().CellLook(1, row).Text, QString::number(100 + row));
        EXPECT_EQ(Grid().CellLook(2, row).Text, scores[row]);
    }
    EXPECT_EQ(score4, QStringLiteral("1.500"));
    // Grouping never applies: "%.3f" has none.
    World.Bots[0]->Score = 12345.5f;
    EXPECT_EQ(Grid().CellLook(2, 0).Text, QStringLiteral("12345,500"));
    QLocale::setDefault(saved);

    // The rows follow the bots' order at paint time.
    std::swap(World.Bots[0], World.Bots[1]);
    EXPECT_EQ(Grid().CellLook(1, 0).Text, QStringLiteral("101"));
    EXPECT_EQ(Grid().CellLook(0, 0).Text, QStringLiteral("1"));
}

TEST_F(ScoreWindow, TopSixRowsBoldAndEliteRowsRed) {
    Form.LayoutScoreGrid();
    const QPalette& pal = Grid().palette();
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 3; ++col) {
            const TGridCanvas::TLook look = Grid().CellLook(col, row);
            EXPECT_EQ(look.Font.bold(), row < 6) << col << "," << row;
            EXPECT_EQ(look.Font.family(), Grid().font().family());
            QColor background = col == 0 ? Grid().FixedColor() : Grid().CellColor();
            QColor text = pal.color(QPalette::WindowText);
            if (col == 1 && row == 0) { // the current cell of an unfocused grid
                background = pal.color(QPalette::Highlight);
                text = pal.color(QPalette::HighlightedText);
            }
            if (row == 2 || row == 7) background = QColor(255, 0, 0);
            EXPECT_EQ(look.Background, background) << col << "," << row;
            EXPECT_EQ(look.TextColor, text) << col << "," << row;
        }
    }
}

TEST_F(ScoreWindow, HoveringARowPublishesItsBotAndTheArenaEnlargesIt) {
    Form.LayoutScoreGrid();
    MoveMouse(CenterOf(0, 3));
    EXPECT_EQ(Form.HoverId, World.Bots[3]->Id);
    MoveMouse(CenterOf(2, 5));
    EXPECT_EQ(Form.HoverId, World.Bots[5]->Id);
    MoveMouse(CenterOf(1, 7) + QPoint(0, 22)); // just below the last row
    EXPECT_EQ(Form.HoverId, -1);
    MoveMouse(CenterOf(0, 3));

    TBitmap32 bitmap(800, 600);
    DrawArena(World, bitmap, Form.HoverId);
    const TBot& hovered = *World.Bots[3];
    const int x = RoundToPixel(hovered.Pos.X);
    const int y = RoundToPixel(hovered.Pos.Y);
    int red = 0;
    for (int py = y - 7; py < y + 7; ++py)
        for (int px = x - 7; px < x + 7; ++px)
            if (bitmap.Pixel(px, py) == arena_colors::HoverBody) ++red;
    // Only the heading and side lines, drawn over the body from its centre, cross it.
    EXPECT_GE(red, 14 * 14 - 14);
    EXPECT_NE(bitmap.Pixel(x - 8, y + 3), arena_colors::HoverBody);
    EXPECT_NE(bitmap.Pixel(x + 7, y + 3), arena_colors::HoverBody);
    const TBot& other = *World.Bots[4];
    EXPECT_NE(bitmap.Pixel(RoundToPixel(other.Pos.X) - 6, RoundToPixel(other.Pos.Y) + 5),
              arena_colors::HoverBody);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&Grid(), &leave);
    EXPECT_EQ(Form.HoverId, -1);
}

TEST_F(ScoreWindow, RelayoutScrollsBackToTheFirstRowAndCurrentCell) {
    Form.show();
    Form.resize(Form.width(), 4 * 22 + 10);
    QCoreApplication::processEvents();
    Form.LayoutScoreGrid();
    Grid().SetTopRow(3);
    Grid().SetCurrent(2, 6);
    ASSERT_GT(Grid().TopRow(), 0);
    Form.LayoutScoreGrid();
    EXPECT_EQ(Grid().TopRow(), 0);
    EXPECT_EQ(Grid().Col(), 1);
    EXPECT_EQ(Grid().Row(), 0);
}

// While the window is hidden a relayout paints nothing; once shown, a paint draws the rows.
TEST_F(ScoreWindow, HiddenWindowDoesNoPaintWork) {
    int drawn = 0;
    Grid().OnDrawCell = [&](TGridCanvas& canvas, int col, int row, const QRect& rect) {
        ++drawn;
        Form.SG_ScoreDrawCell(canvas, col, row, rect);
    };
    for (int i = 0; i < 50; ++i)
        Form.LayoutScoreGrid();
    QCoreApplication::processEvents();
    EXPECT_EQ(drawn, 0);
    Form.show();
    QCoreApplication::processEvents();
    EXPECT_GT(drawn, 0);
}

TEST_F(ScoreWindow, RenderedEliteRowIsRedWithDarkText) {
    Form.LayoutScoreGrid();
    QImage image(Grid().size(), QImage::Format_RGB32);
    Grid().render(&image);
    const QRect rank = Grid().CellRect(0, 2).translated(Grid().ClientOrigin());
    EXPECT_EQ(image.pixelColor(rank.topLeft()), QColor(255, 0, 0));
    int dark = 0;
    for (int y = rank.top(); y <= rank.bottom(); ++y)
        for (int x = rank.left(); x <= rank.right(); ++x)
            if (image.pixelColor(x, y).value() < 80) ++dark;
    EXPECT_GT(dark, 3);
    const QRect plain = Grid().CellRect(0, 3).translated(Grid().ClientOrigin());
    EXPECT_EQ(image.pixelColor(plain.topLeft()), Grid().FixedColor());
}
