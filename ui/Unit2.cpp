#include "ui/Unit2.h"

TForm2::TForm2(QWidget& mainWindow) : QWidget(&mainWindow, Qt::Tool) {
    setWindowTitle(QStringLiteral(" - GNome  -  (Weights)"));
    resize(887, 665);
    FormCreate();
}

void TForm2::FormCreate() {
    ShownBots.clear();
}

void TForm2::LayoutGrid() {}
