// The genome window: every shown bot's network weights in one row, coloured by the parent
// from which a child inherited them. Pinned to the top-left corner of the last monitor,
// across its whole width.
#pragma once

#include "ui/StringGrid.h"

#include <QWidget>

#include <vector>

class TBot;

/// Width of every column of a table of colCount columns (> 1) whose columns after the first
/// share clientWidth pixels, two pixels per column set aside: halves round to even, and a
/// width too small for the lines gives 0.
int WeightColumnWidth(int clientWidth, int colCount);

class TForm2 : public QWidget {
    Q_OBJECT
  public:
    /// A hidden tool window of mainWindow.
    explicit TForm2(QWidget& mainWindow);
    ~TForm2() override;

    /// The bots shown, in ranking order as of the last generation start. Not owned.
    std::vector<const TBot*> ShownBots;
    /// The table: row 0 the weight indices, column 0 the Ids, then one row per shown bot.
    /// Owned by the window.
    TStringGrid* const SG_Weights;

    /// Reshapes the table for ShownBots and repaints it. Needs at least one shown bot with
    /// at least one weight.
    void LayoutGrid();
    /// Paints cell (ACol, ARow) over the grid's default painting.
    void SG_WeightsDrawCell(TGridCanvas& canvas, int ACol, int ARow, const QRect& Rect);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FormCreate();
    void FormDestroy();
    void FormPaint();
};
