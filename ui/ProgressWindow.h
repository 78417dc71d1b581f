// The progress chart: best score, top-six mean and mean score of every finished generation.
#pragma once

#include "sim/world.h"

#include <QWidget>

#include <vector>

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

class TProgressWindow : public QWidget {
    Q_OBJECT
  public:
    explicit TProgressWindow(QWidget* parent = nullptr);

    /// Brings the chart up to date with history: one point per series for every record not
    /// yet shown. A history shorter than what is shown (a new run) starts the chart afresh.
    void ShowHistory(const std::vector<TGenerationRecord>& history);

    /// Points shown per series.
    int PointCount() const;

    QLineSeries* BestSeries = nullptr;
    QLineSeries* Top6Series = nullptr;
    QLineSeries* MeanSeries = nullptr;

  private:
    void FitAxes();

    QChart* Chart = nullptr;
    QChartView* View = nullptr;
    QValueAxis* GenerationAxis = nullptr;
    QValueAxis* ScoreAxis = nullptr;
    double MinScore = 0;
    double MaxScore = 0;
};
