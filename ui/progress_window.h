// The progress chart: best score, survivors' mean and mean score of every finished
// generation, the figures of the runner's stats file.
#pragma once

#include <QWidget>

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

namespace fraymind {

class RunController;

class ProgressWindow final : public QWidget {
    Q_OBJECT
  public:
    /// A hidden tool window of mainWindow that follows the history of controller's run.
    ProgressWindow(QWidget& mainWindow, const RunController& controller);

    /// Points shown per series.
    int PointCount() const;

    QLineSeries* BestSeries = nullptr;
    QLineSeries* SurvivorSeries = nullptr;
    QLineSeries* MeanSeries = nullptr;

  private:
    /// Brings the chart up to date with the run's history: one point per series for every
    /// record not yet shown.
    void ShowHistory();
    /// Starts the chart afresh from the history of the run, which may be another one now.
    void ShowNewRun();
    void FitAxes();

    const RunController& Controller;
    QChart* Chart = nullptr;
    QChartView* View = nullptr;
    QValueAxis* GenerationAxis = nullptr;
    QValueAxis* ScoreAxis = nullptr;
    double MinScore = 0;
    double MaxScore = 0;
};

} // namespace fraymind
