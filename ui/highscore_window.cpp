#include "ui/highscore_window.h"

#include "ui/fonts.h"
#include "ui/run_controller.h"

#include <QLocale>

namespace fraymind {

namespace {
constexpr int OuterWidth = 190;
} // namespace

HighscoreWindow::HighscoreWindow(QWidget& mainWindow, const RunController& controller)
    : QWidget(&mainWindow,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Table(new StringGrid(this)), Controller(controller) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Highscore"));
    setFont(TahomaPixels(11));
    resize(212, 780);

    Table->setObjectName(QStringLiteral("SG_Score"));
    Table->SetColCount(3);
    Table->SetRowCount(5);
    Table->SetFixedRows(0);
    Table->SetDefaultColWidth(56);
    Table->SetDefaultRowHeight(20);
    Table->SetGridLineWidth(2);
    Table->SetRangeSelect(false);
    Table->OnDrawCell = [this](GridCanvas& canvas, int col, int row, const QRect& cell) {
        DrawCell(canvas, col, row, cell);
    };
    Table->OnMouseMove = [this](int x, int y) { PointerMoved(x, y); };
    Table->OnMouseLeave = [this] { SetHovered(-1); };
    Table->OnMouseDown = [this](int x, int y) {
        if (const int id = BotAt(x, y); id >= 0) emit BotClicked(id);
    };

    // Beside the main window, touching its right edge.
    const QRect main = mainWindow.frameGeometry();
    move(main.left() + main.width(), main.top());
    const int frame = frameGeometry().width() - width();
    resize(OuterWidth - frame, height());
    // A hidden window gets its resize event only when shown; the grid must fill it now.
    Table->setGeometry(rect());

    connect(&controller, &RunController::RankingChanged, this, &HighscoreWindow::LayoutTable);
}

void HighscoreWindow::resizeEvent(QResizeEvent*) {
    Table->setGeometry(rect());
}

void HighscoreWindow::LayoutTable() {
    // Dropping the fixed column and putting it back sends the view and the current cell back
    // to the first row.
    Table->SetRowCount(0);
    Table->SetColCount(0);
    Table->SetColCount(3);
    Table->SetFixedCols(1);
    Table->SetRowCount(static_cast<int>(Controller.GetRun().GetWorld().Bots.size()));
}

void HighscoreWindow::DrawCell(GridCanvas& canvas, int col, int row, const QRect& cell) const {
    const Run& run = Controller.GetRun();
    const auto& bots = run.GetWorld().Bots;
    if (row > static_cast<int>(bots.size()) - 1) return;
    const Bot& bot = *bots[row];
    QString text;
    if (col == 0) {
        text = QString::asprintf("%d", row + 1);
    } else if (col == 1) {
        text = QString::asprintf("%d", bot.Id);
    } else {
        // "%.3f" as printf writes it (no grouping, an ASCII minus) with the user's separator.
        text = QString::asprintf("%.3f", static_cast<double>(bot.Score));
        text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    }
    // The rows of the bots that would survive if the generation ended now.
    if (row < run.Settings().Evolution.Survivors) canvas.Font.setBold(true);
    if (bot.Survivor) canvas.BrushColor = QColor(255, 0, 0);
    canvas.FillRect(cell);
    canvas.TextRect(cell, text);
}

void HighscoreWindow::PointerMoved(int x, int y) {
    SetHovered(BotAt(x, y));
}

int HighscoreWindow::BotAt(int x, int y) const {
    const int row = Table->MouseCoord(x, y).Row;
    const auto& bots = Controller.GetRun().GetWorld().Bots;
    const int count = static_cast<int>(bots.size());
    return row < 0 || row > count - 1 ? -1 : bots[row]->Id;
}

void HighscoreWindow::SetHovered(int id) {
    if (id == Hovered) return;
    Hovered = id;
    emit HoveredBotChanged(id);
}

} // namespace fraymind
