// The genome window: every bot's network weights as a table. For now an empty window that
// keeps the list of bots it shows.
#pragma once

#include <QWidget>

#include <vector>

class TBot;

class TForm2 : public QWidget {
    Q_OBJECT
  public:
    /// A hidden tool window of mainWindow.
    explicit TForm2(QWidget& mainWindow);

    /// The bots shown, in ranking order as of the last generation start. Not owned.
    std::vector<const TBot*> ShownBots;

    /// Reshapes the table for ShownBots.
    void LayoutGrid();

  private:
    void FormCreate();
};
