#include "ui/genome_window.h"

#include "sim/bot.h"
#include "ui/fonts.h"
#include "ui/run_controller.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace fraymind {

namespace {
const QColor SurvivorId(200, 5, 5);
const QColor FirstParent(5, 150, 5);
const QColor SecondParent(5, 5, 150);
} // namespace

int WeightColumnWidth(int clientWidth, int colCount) {
    assert(colCount > 1);
    // nearbyint in the default rounding mode takes halves to the even neighbour.
    const double width =
        static_cast<double>(clientWidth - 2 * colCount) / static_cast<double>(colCount - 1);
    return std::max(0, static_cast<int>(std::nearbyint(width)));
}

GenomeWindow::GenomeWindow(const RunController& controller)
    : QWidget(nullptr, Qt::Window), Table(new StringGrid(this)), Controller(controller) {
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral(" - GNome  -  (Weights)"));
    setFont(TahomaPixels(11));
    // A tool window that the user cannot resize; the program still sets its width.
    setFixedSize(887, 665);

    Table->setObjectName(QStringLiteral("SG_Weights"));
    QFont serif;
    serif.setFamilies({QStringLiteral("MS Serif"), QStringLiteral("DejaVu Serif")});
    serif.setPixelSize(8);
    Table->setFont(serif);
    Table->SetColCount(2);
    Table->SetRowCount(1);
    Table->SetFixedRows(0);
    Table->SetDefaultColWidth(14);
    Table->SetDefaultRowHeight(16);
    Table->setGeometry(rect());
    Table->OnDrawCell = [this](GridCanvas& canvas, int col, int row, const QRect& cell) {
        DrawCell(canvas, col, row, cell);
    };
    connect(&controller, &RunController::GenerationStarted, this, &GenomeWindow::ShowGeneration);
}

void GenomeWindow::paintEvent(QPaintEvent*) {
    PinToLastMonitor();
}

void GenomeWindow::resizeEvent(QResizeEvent*) {
    Table->setGeometry(rect());
    // The window is laid out for the width it is shown at: pinning it to the monitor on its
    // first showing widens it.
    if (isVisible()) FitColumns();
}

void GenomeWindow::showEvent(QShowEvent*) {
    PinToLastMonitor();
    FitColumns();
}

void GenomeWindow::PinToLastMonitor() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    const QRect monitor = screens.back()->geometry();
    if (pos() != monitor.topLeft()) move(monitor.topLeft());
    const int frame = frameGeometry().width() - width();
    if (width() + frame != monitor.width()) setFixedWidth(monitor.width() - frame);
}

void GenomeWindow::ShowGeneration() {
    Shown.clear();
    for (const auto& bot : Controller.GetRun().GetWorld().Bots)
        Shown.push_back(bot.get());
    LayoutTable();
}

void GenomeWindow::LayoutTable() {
    assert(!Shown.empty());
    const int weights = Shown[0]->Brain.WeightCount();
    assert(weights >= 1);
    Table->SetColCount(weights + 1);
    Table->SetRowCount(static_cast<int>(Shown.size()) + 1);
    Table->SetFixedCols(1);
    Table->SetFixedRows(1);
    FitColumns();
    Table->repaint();
}

void GenomeWindow::FitColumns() {
    if (Shown.empty()) return;
    Table->SetDefaultColWidth(WeightColumnWidth(Table->ClientWidth(), Table->ColCount()));
}

void GenomeWindow::DrawCell(GridCanvas& canvas, int col, int row, const QRect& cell) const {
    QString text;
    if (row == 0 && col > 0) text = QString::number(col - 1);
    const int count = static_cast<int>(Shown.size());
    if (count == 0 || row > count) return;
    if (row >= 1) {
        const Bot& bot = *Shown[row - 1];
        if (col == 0) {
            text = QString::asprintf("%d", bot.Id);
            if (bot.Survivor) {
                canvas.BrushColor = SurvivorId;
                canvas.FontColor = Qt::white;
            }
        } else {
            // Nothing is cached: the weights are read from the bot at every paint.
            const std::span<const double> weights = bot.Brain.Weights();
            assert(col - 1 < static_cast<int>(weights.size()));
            text = QString::asprintf("%1.0f", weights[col - 1]);
            if (bot.CrossoverCut >= 0) {
                canvas.BrushColor = col > bot.CrossoverCut ? SecondParent : FirstParent;
                canvas.FontColor = Qt::white;
            }
        }
    }
    canvas.FillRect(cell);
    canvas.TextRect(cell, text);
}

} // namespace fraymind
