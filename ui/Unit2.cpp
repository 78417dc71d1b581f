/*
 * Paints a table of network weights, one row per bot, and keeps its window pinned to a monitor. A
 * caller fills ShownBots and then calls LayoutGrid, which sizes the grid and repaints it; the grid
 * calls back into SG_WeightsDrawCell for its cells. Painting reads the bots through borrowed
 * pointers, so ShownBots must be refilled or cleared before any of them is destroyed.
 */
#include "ui/Unit2.h"

#include "sim/uBot.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {
const QColor EliteId(200, 5, 5);
const QColor FirstParent(5, 150, 5);
const QColor SecondParent(5, 5, 150);
} // namespace

// With 887 pixels and 11 columns, (887 - 22) / 10 = 86.5 gives 86. With 30 pixels and 20 columns
// the quotient is negative and the result is 0.
int WeightColumnWidth(int clientWidth, int colCount) {
    assert(colCount > 1);
    // nearbyint in the default rounding mode takes halves to the even neighbour.
    const double width =
        static_cast<double>(clientWidth - 2 * colCount) / static_cast<double>(colCount - 1);
    return std::max(0, static_cast<int>(std::nearbyint(width)));
}

TForm2::TForm2(QWidget& mainWindow)
    : QWidget(&mainWindow, Qt::Tool), SG_Weights(new TStringGrid(this)) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral(" - GNome  -  (Weights)"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    // A tool window that the user cannot resize; the program still sets its width.
    setFixedSize(887, 665);

    SG_Weights->setObjectName(QStringLiteral("SG_Weights"));
    QFont serif;
    serif.setFamilies({QStringLiteral("MS Serif"), QStringLiteral("DejaVu Serif")});
    serif.setPixelSize(8);
    SG_Weights->setFont(serif);
    SG_Weights->SetColCount(2);
    SG_Weights->SetRowCount(1);
    SG_Weights->SetFixedRows(0);
    SG_Weights->SetDefaultColWidth(14);
    SG_Weights->SetDefaultRowHeight(16);
    SG_Weights->setGeometry(rect());
    SG_Weights->OnDrawCell = [this](TGridCanvas& canvas, int col, int row, const QRect& rect) {
        SG_WeightsDrawCell(canvas, col, row, rect);
    };
    FormCreate();
}

TForm2::~TForm2() {
    FormDestroy();
}

void TForm2::FormCreate() {
    ShownBots.clear();
}

// Drops the references only; the bots belong to the world.
void TForm2::FormDestroy() {
    ShownBots.clear();
}

void TForm2::paintEvent(QPaintEvent*) {
    FormPaint();
}

void TForm2::resizeEvent(QResizeEvent*) {
    SG_Weights->setGeometry(rect());
}

// Every paint puts the window back at the top-left corner of the last monitor, as wide as
// that monitor.
void TForm2::FormPaint() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    const QRect monitor = screens.back()->geometry();
    // Moving or resizing only on a difference keeps a paint from setting off further paints
    // without end.
    if (pos() != monitor.topLeft()) move(monitor.topLeft());
    // pos() counts the window frame but width() does not: on a 1920 pixel monitor with 2 pixels of
    // frame the client width becomes 1918.
    const int frame = frameGeometry().width() - width();
    if (width() + frame != monitor.width()) setFixedWidth(monitor.width() - frame);
}

void TForm2::LayoutGrid() {
    assert(!ShownBots.empty());
    // The first bot sets the column count for the whole table, so the shown bots must all have
    // equally many weights. Three bots of 10 weights give 11 columns and 4 rows.
    const int weights = ShownBots[0]->Brain->WeightCount();
    assert(weights >= 1);
    SG_Weights->SetColCount(weights + 1);
    SG_Weights->SetRowCount(static_cast<int>(ShownBots.size()) + 1);
    SG_Weights->SetFixedCols(1);
    SG_Weights->SetFixedRows(1);
    SG_Weights->SetDefaultColWidth(
        WeightColumnWidth(SG_Weights->ClientWidth(), SG_Weights->ColCount()));
    SG_Weights->repaint();
}

void TForm2::SG_WeightsDrawCell(TGridCanvas& canvas, int ACol, int ARow, const QRect& Rect) {
    QString text;
    if (ARow == 0 && ACol > 0) text = QString::number(ACol - 1);
    const int count = static_cast<int>(ShownBots.size());
    // Leaves the grid's default painting in place for rows without a bot.
    if (count == 0 || ARow > count) return;
    if (ARow >= 1) {
        const TBot& bot = *ShownBots[ARow - 1];
        if (ACol == 0) {
            text = QString::asprintf("%d", bot.Id);
            if (bot.Elite) {
                canvas.BrushColor = EliteId;
                canvas.FontColor = Qt::white;
            }
        } else {
            // Nothing is cached: the weights are read from the bot at every paint.
            const FNumArray weights = bot.Brain->CollectWeights();
            assert(ACol - 1 < static_cast<int>(weights.size()));
            text = QString::asprintf("%1.0f", weights[ACol - 1]);
            if (bot.CrossPoint >= 0) {
                // Column ACol holds weight ACol - 1. With CrossPoint 3, columns 1 to 3 (weights 0
                // to 2) take the first parent's colour and later ones the second's; a negative
                // CrossPoint leaves the default colours.
                canvas.BrushColor = ACol > bot.CrossPoint ? SecondParent : FirstParent;
                canvas.FontColor = Qt::white;
            }
        }
    }
    canvas.FillRect(Rect);
    canvas.TextRect(Rect, text);
}
