#include "ui/Unit3.h"

namespace {
constexpr int OuterWidth = 190;
}

TForm3::TForm3(QWidget& mainWindow, const TWorld& world)
    : QWidget(&mainWindow, Qt::Tool), World(world), MainWindow(mainWindow) {
    setWindowTitle(QStringLiteral("Highscore"));
    resize(212, 780);
    FormCreate();
}

void TForm3::FormCreate() {
    // Beside the main window, touching its right edge.
    const QRect main = MainWindow.frameGeometry();
    move(main.left() + main.width(), main.top());
    const int frame = frameGeometry().width() - width();
    resize(OuterWidth - frame, height());
    HoverId = -1;
}

void TForm3::LayoutScoreGrid() {}
