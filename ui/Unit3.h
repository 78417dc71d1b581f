// The highscore window: every bot in ranking order; hovering a row marks that bot in the
// arena. For now an empty window beside the main window.
#pragma once

#include <QWidget>

class TWorld;

class TForm3 : public QWidget {
    Q_OBJECT
  public:
    /// A hidden tool window of mainWindow that lists the bots of world.
    TForm3(QWidget& mainWindow, const TWorld& world);

    /// The world whose bots are listed.
    const TWorld& World;
    /// Id of the bot whose row is under the mouse, -1 for none. The arena drawing reads it.
    int HoverId = -1;

    /// Reshapes the table after the bots have been re-sorted.
    void LayoutScoreGrid();

  private:
    void FormCreate();

    QWidget& MainWindow;
};
