#include "ui/Unit2.h"

#include "sim/world.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

const QColor Green(5, 150, 5);
const QColor Blue(5, 5, 150);
const QColor EliteRed(200, 5, 5);

// The first generation of a run shown in the genome window, as UpdateStatus leaves it.
class GenomeWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        World.SetArenaSize(800, 600);
        World.StartRun();
        Show();
    }
    void Show() {
        Form.ShownBots.clear();
        for (const auto& bot : World.Bots)
            Form.ShownBots.push_back(bot.get());
        Form.LayoutGrid();
    }
    TStringGrid& Grid() { return *Form.SG_Weights; }
    TBot& ShownBot(int row) { return *World.Bots[row - 1]; }

    QWidget Main;
    TWorld World{11};
    TForm2 Form{Main};
};

} // namespace

TEST(GenomeWindowBeforeStart, OneRowOfTwoEmptyCells) {
    QWidget main;
    TForm2 form(main);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" - GNome  -  (Weights)"));
    EXPECT_EQ(form.size(), QSize(887, 665));
    const TStringGrid& grid = *form.SG_Weights;
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_FALSE(grid.CellLook(0, 0).TextDrawn);
    EXPECT_FALSE(grid.CellLook(1, 0).TextDrawn);
}

TEST_F(GenomeWindow, ShapeHeaderAndIds) {
    EXPECT_EQ(Grid().RowCount(), 21);
    EXPECT_EQ(Grid().ColCount(), 43);
    EXPECT_EQ(Grid().FixedCols(), 1);
    EXPECT_EQ(Grid().FixedRows(), 1);
    EXPECT_EQ(Grid().CellLook(0, 0).Text, QString());
    EXPECT_TRUE(Grid().CellLook(0, 0).TextDrawn);
    for (int col = 1; col <= 42; ++col)
        EXPECT_EQ(Grid().CellLook(col, 0).Text, QString::number(col - 1));
    for (int row = 1; row <= 20; ++row)
        EXPECT_EQ(Grid().CellLook(0, row).Text, QString::number(ShownBot(row).Id));
}

TEST_F(GenomeWindow, WeightsAreRoundedToWholeNumbers) {
    FNumArray weights = ShownBot(3).Brain->CollectWeights();
    weights[0] = 2.7;
    weights[1] = -1.2;
    weights[41] = 0.4;
    ShownBot(3).Brain->LoadWeights(weights);
    EXPECT_EQ(Grid().CellLook(1, 3).Text, QStringLiteral("3"));
    EXPECT_EQ(Grid().CellLook(2, 3).Text, QStringLiteral("-1"));
    EXPECT_EQ(Grid().CellLook(42, 3).Text, QStringLiteral("0"));
}

TEST_F(GenomeWindow, CellColoursByEliteAndCrossPoint) {
    ShownBot(4).CrossPoint = 6;
    ShownBot(5).CrossPoint = 20;
    ShownBot(5).Elite = true;
    ShownBot(6).Elite = true; // a survivor of the first generation: not made by crossover
    const QColor windowText = Grid().palette().color(QPalette::WindowText);

    for (int col = 1; col <= 42; ++col) {
        const TGridCanvas::TLook child = Grid().CellLook(col, 4);
        EXPECT_EQ(child.Background, col <= 6 ? Green : Blue) << col;
        EXPECT_EQ(child.TextColor, QColor(Qt::white)) << col;
        EXPECT_EQ(Grid().CellLook(col, 5).Background, col <= 20 ? Green : Blue) << col;
        const TGridCanvas::TLook plain = Grid().CellLook(col, 6);
        EXPECT_EQ(plain.Background, Grid().CellColor()) << col;
        EXPECT_EQ(plain.TextColor, windowText) << col;
    }
    EXPECT_EQ(Grid().CellLook(0, 4).Background, Grid().FixedColor());
    EXPECT_EQ(Grid().CellLook(0, 4).TextColor, windowText);
    for (const int row : {5, 6}) {
        EXPECT_EQ(Grid().CellLook(0, row).Background, EliteRed);
        EXPECT_EQ(Grid().CellLook(0, row).TextColor, QColor(Qt::white));
    }
    EXPECT_EQ(Grid().CellLook(3, 0).Background, Grid().FixedColor());
    EXPECT_EQ(Grid().CellLook(3, 0).TextColor, windowText);

    // The flags are read at paint time: "reset bots" clears Elite without a new layout.
    ShownBot(5).Elite = false;
    EXPECT_EQ(Grid().CellLook(0, 5).Background, Grid().FixedColor());
}

TEST(GenomeColumnWidth, SharesTheClientWidthRoundingHalvesToEven) {
    struct Case {
        int ClientWidth, Cols, Width;
    };
    for (const Case& c : {Case{1000, 25, 40}, Case{13, 3, 4}, Case{11, 3, 2}, Case{4, 3, 0}})
        EXPECT_EQ(WeightColumnWidth(c.ClientWidth, c.Cols), c.Width) << c.ClientWidth;
}

TEST_F(GenomeWindow, LayoutTakesTheWidthFromTheGridsClientWidth) {
    Grid().resize(Grid().width() + 1000 - Grid().ClientWidth(), Grid().height());
    ASSERT_EQ(Grid().ClientWidth(), 1000);
    Show();
    EXPECT_EQ(Grid().DefaultColWidth(), 22); // (1000 - 86) / 42 = 21.76
    // A later resize leaves the width until the next generation start.
    Grid().resize(600, Grid().height());
    EXPECT_EQ(Grid().DefaultColWidth(), 22);
}

TEST_F(GenomeWindow, PaintingPinsTheWindowToTheLastMonitor) {
    const QRect monitor = QGuiApplication::screens().back()->geometry();
    Form.show();
    QCoreApplication::processEvents();
    Form.move(monitor.left() + 120, monitor.top() + 80);
    Form.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(Form.frameGeometry().topLeft(), monitor.topLeft());
    EXPECT_EQ(Form.frameGeometry().width(), monitor.width());
    EXPECT_EQ(Form.height(), 665);
    EXPECT_EQ(Grid().width(), Form.width());
}

TEST_F(GenomeWindow, RenderedColoursOfAChild) {
    ShownBot(2).CrossPoint = 6;
    ShownBot(2).Elite = true;
    QImage image(Grid().size(), QImage::Format_RGB32);
    Grid().render(&image);
    const auto at = [&](int col, int row) {
        return image.pixelColor(Grid().CellRect(col, row).topLeft() + Grid().ClientOrigin());
    };
    EXPECT_EQ(at(0, 2), EliteRed);
    EXPECT_EQ(at(6, 2), Green);
    EXPECT_EQ(at(7, 2), Blue);
    EXPECT_EQ(at(7, 3), Grid().CellColor());
    EXPECT_EQ(at(7, 0), Grid().FixedColor());
    const QRect cell = Grid().CellRect(7, 2).translated(Grid().ClientOrigin());
    int white = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (image.pixelColor(x, y).blue() > 220 && image.pixelColor(x, y).red() > 150) ++white;
    EXPECT_GT(white, 0);
}
