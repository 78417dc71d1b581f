// The tournament of a run as the progress window shows it: the matrix of champions as a heat
// map beside the curves of the master tournament and of the panel, the same charts the runner
// writes as pictures. A click on a cell tells which two champions it sets against each other.
#pragma once

#include "tournament/tournament.h"

#include <QString>
#include <QWidget>

namespace fraymind {

class TournamentView final : public QWidget {
    Q_OBJECT
  public:
    explicit TournamentView(QWidget* parent = nullptr);

    /// Shows result, nullptr for none; result must live until the next call. The marked
    /// cell goes.
    void ShowResult(const TournamentResult* result);
    /// The line above the charts: what is shown and what is being played.
    void SetStatus(const QString& status);
    /// Outlines the cell of row and column; -1 for none.
    void MarkCell(int row, int column);

    const TournamentResult* Result() const { return Shown; }
    QString Status() const { return StatusText; }
    /// The centre of the cell of row and column, where a click chooses it.
    QPoint CellCentre(int row, int column) const;

  signals:
    /// The user has clicked the cell of champion row against champion column.
    void CellClicked(int row, int column);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QRect StatusArea() const;
    QRect MatrixArea() const;
    QRect CurvesArea() const;

    const TournamentResult* Shown = nullptr;
    QString StatusText;
    int MarkedRow = -1;
    int MarkedColumn = -1;
};

} // namespace fraymind
