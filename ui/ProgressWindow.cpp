#include "ui/ProgressWindow.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

TProgressWindow::TProgressWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setWindowTitle("Progress");
    resize(640, 400);

    Chart = new QChart();
    Chart->setTitle("Scores per generation");
    BestSeries = new QLineSeries(Chart);
    BestSeries->setName("best score");
    Top6Series = new QLineSeries(Chart);
    Top6Series->setName("top-six mean");
    MeanSeries = new QLineSeries(Chart);
    MeanSeries->setName("mean score");

    GenerationAxis = new QValueAxis(Chart);
    GenerationAxis->setTitleText("generation");
    GenerationAxis->setLabelFormat("%d");
    ScoreAxis = new QValueAxis(Chart);
    ScoreAxis->setTitleText("score");
    Chart->addAxis(GenerationAxis, Qt::AlignBottom);
    Chart->addAxis(ScoreAxis, Qt::AlignLeft);
    for (QLineSeries* series : {BestSeries, Top6Series, MeanSeries}) {
        Chart->addSeries(series);
        series->attachAxis(GenerationAxis);
        series->attachAxis(ScoreAxis);
    }
    FitAxes();

    View = new QChartView(Chart, this);
    View->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(View);
}

int TProgressWindow::PointCount() const {
    return BestSeries->count();
}

void TProgressWindow::ShowHistory(const std::vector<TGenerationRecord>& history) {
    if (history.size() < static_cast<std::size_t>(PointCount())) {
        for (QLineSeries* series : {BestSeries, Top6Series, MeanSeries})
            series->clear();
        MinScore = MaxScore = 0;
    }
    // Appending only the new records keeps a long run's chart cheap to follow.
    for (std::size_t i = static_cast<std::size_t>(PointCount()); i < history.size(); ++i) {
        const TGenerationRecord& record = history[i];
        const double x = record.Generation;
        BestSeries->append(x, record.BestScore);
        Top6Series->append(x, record.Top6MeanScore);
        MeanSeries->append(x, record.MeanScore);
        MinScore = std::min({MinScore, record.BestScore, record.Top6MeanScore, record.MeanScore});
        MaxScore = std::max({MaxScore, record.BestScore, record.Top6MeanScore, record.MeanScore});
    }
    FitAxes();
}

void TProgressWindow::FitAxes() {
    const int count = PointCount();
    const double first = count > 0 ? BestSeries->at(0).x() : 1;
    const double last = count > 0 ? BestSeries->at(count - 1).x() : 1;
    GenerationAxis->setRange(first, std::max(last, first + 1));
    const double margin = std::max(1.0, (MaxScore - MinScore) * 0.05);
    ScoreAxis->setRange(MinScore - margin, MaxScore + margin);
}
