#include "ui/Unit3.h"

#include "sim/world.h"

#include <QLocale>

namespace {
constexpr int OuterWidth = 190;
constexpr int BoldRows = 6;
} // namespace

TForm3::TForm3(QWidget& mainWindow, const TWorld& world)
    : QWidget(&mainWindow,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      World(world), SG_Score(new TStringGrid(this)), MainWindow(mainWindow) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Highscore"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    resize(212, 780);

    SG_Score->setObjectName(QStringLiteral("SG_Score"));
    SG_Score->SetColCount(3);
    SG_Score->SetRowCount(5);
    SG_Score->SetFixedRows(0);
    SG_Score->SetDefaultColWidth(56);
    SG_Score->SetDefaultRowHeight(20);
    SG_Score->SetGridLineWidth(2);
    SG_Score->SetRangeSelect(false);
    SG_Score->setGeometry(rect());
    SG_Score->OnDrawCell = [this](TGridCanvas& canvas, int col, int row, const QRect& rect) {
        SG_ScoreDrawCell(canvas, col, row, rect);
    };
    SG_Score->OnMouseMove = [this](int x, int y) { SG_ScoreMouseMove(x, y); };
    SG_Score->OnMouseLeave = [this] { SG_ScoreMouseLeave(); };
    FormCreate();
}

void TForm3::FormCreate() {
    // Beside the main window, touching its right edge.
    const QRect main = MainWindow.frameGeometry();
    move(main.left() + main.width(), main.top());
    const int frame = frameGeometry().width() - width();
    resize(OuterWidth - frame, height());
    // A hidden window gets its resize event only when shown; the grid must fill it now.
    SG_Score->setGeometry(rect());
    HoverId = -1;
}

void TForm3::resizeEvent(QResizeEvent*) {
    SG_Score->setGeometry(rect());
}

void TForm3::LayoutScoreGrid() {
    // Dropping the fixed column and putting it back sends the view and the current cell
    // back to the first row.
    SG_Score->SetRowCount(0);
    SG_Score->SetColCount(0);
    SG_Score->SetColCount(3);
    SG_Score->SetFixedCols(1);
    SG_Score->SetRowCount(static_cast<int>(World.Bots.size()));
}

void TForm3::SG_ScoreDrawCell(TGridCanvas& canvas, int ACol, int ARow, const QRect& Rect) {
    if (ARow > static_cast<int>(World.Bots.size()) - 1) return;
    const TBot& bot = *World.Bots[ARow];
    QString text;
    if (ACol == 0) {
        text = QString::asprintf("%d", ARow + 1);
    } else if (ACol == 1) {
        text = QString::asprintf("%d", bot.Id);
    } else {
        // "%.3f" as printf writes it (no grouping, an ASCII minus) with the user's separator.
        text = QString::asprintf("%.3f", static_cast<double>(bot.Score));
        text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    }
    if (ARow < BoldRows) canvas.Font.setBold(true);
    if (bot.Elite) canvas.BrushColor = QColor(255, 0, 0);
    canvas.FillRect(Rect);
    canvas.TextRect(Rect, text);
}

void TForm3::SG_ScoreMouseMove(int X, int Y) {
    const int row = SG_Score->MouseCoord(X, Y).Row;
    const int count = static_cast<int>(World.Bots.size());
    HoverId = row < 0 || row > count - 1 ? -1 : World.Bots[row]->Id;
}

void TForm3::SG_ScoreMouseLeave() {
    HoverId = -1;
}
