// The highscore window: every bot in ranking order with its rank, id and score; the six best
// in bold and the survivors of the last generation change on red. Hovering a row marks that
// bot in the arena.
#pragma once

#include "ui/StringGrid.h"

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
    /// The table: column 0 (fixed) the rank, column 1 the Id, column 2 the Score; row r is
    /// World.Bots[r]. Owned by the window.
    TStringGrid* const SG_Score;

    /// Reshapes the table after the bots have been re-sorted: one row per bot, scrolled to the
    /// top, current cell column 1 of row 0.
    void LayoutScoreGrid();
    /// Paints row ARow's bot into cell (ACol, ARow) over the grid's default painting.
    void SG_ScoreDrawCell(TGridCanvas& canvas, int ACol, int ARow, const QRect& Rect);
    /// (X, Y) in grid client coordinates.
    void SG_ScoreMouseMove(int X, int Y);
    void SG_ScoreMouseLeave();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FormCreate();

    QWidget& MainWindow;
};
