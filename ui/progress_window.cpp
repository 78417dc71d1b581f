#include "ui/progress_window.h"

#include "ui/run_controller.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace fraymind {

namespace {
/// The survivors' series follows their number: "top-six mean" with the default six.
QString SurvivorSeriesName(const RunController& controller) {
    const int survivors = controller.GetRun().Settings().Evolution.Survivors;
    return survivors == 6 ? QStringLiteral("top-six mean")
                          : QStringLiteral("top-%1 mean").arg(survivors);
}
} // namespace

ProgressWindow::ProgressWindow(QWidget& mainWindow, const RunController& controller)
    : QWidget(&mainWindow, Qt::Tool), Controller(controller) {
    setObjectName(QStringLiteral("Progress"));
    setWindowTitle("Progress");
    resize(640, 400);

    Chart = new QChart();
    Chart->setTitle("Scores per generation");
    BestSeries = new QLineSeries(Chart);
    BestSeries->setName("best score");
    SurvivorSeries = new QLineSeries(Chart);
    SurvivorSeries->setName(SurvivorSeriesName(controller));
    MeanSeries = new QLineSeries(Chart);
    MeanSeries->setName("mean score");

    GenerationAxis = new QValueAxis(Chart);
    GenerationAxis->setTitleText("generation");
    GenerationAxis->setLabelFormat("%d");
    ScoreAxis = new QValueAxis(Chart);
    ScoreAxis->setTitleText("score");
    Chart->addAxis(GenerationAxis, Qt::AlignBottom);
    Chart->addAxis(ScoreAxis, Qt::AlignLeft);
    for (QLineSeries* series : {BestSeries, SurvivorSeries, MeanSeries}) {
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

    connect(&controller, &RunController::GenerationFinished, this, &ProgressWindow::ShowHistory);
    connect(&controller, &RunController::RunStarted, this, &ProgressWindow::ShowNewRun);
}

void ProgressWindow::ShowNewRun() {
    SurvivorSeries->setName(SurvivorSeriesName(Controller));
    for (QLineSeries* series : {BestSeries, SurvivorSeries, MeanSeries})
        series->clear();
    MinScore = 0;
    MaxScore = 0;
    ShowHistory();
}

int ProgressWindow::PointCount() const {
    return BestSeries->count();
}

void ProgressWindow::ShowHistory() {
    const std::vector<GenerationRecord>& history = Controller.GetRun().History();
    // Appending only the new records keeps a long run's chart cheap to follow.
    for (std::size_t i = static_cast<std::size_t>(PointCount()); i < history.size(); ++i) {
        const GenerationRecord& record = history[i];
        const double x = record.Generation;
        BestSeries->append(x, record.BestScore);
        SurvivorSeries->append(x, record.SurvivorMeanScore);
        MeanSeries->append(x, record.MeanScore);
        MinScore =
            std::min({MinScore, record.BestScore, record.SurvivorMeanScore, record.MeanScore});
        MaxScore =
            std::max({MaxScore, record.BestScore, record.SurvivorMeanScore, record.MeanScore});
    }
    FitAxes();
}

void ProgressWindow::FitAxes() {
    const int count = PointCount();
    const double first = count > 0 ? BestSeries->at(0).x() : 1;
    const double last = count > 0 ? BestSeries->at(count - 1).x() : 1;
    GenerationAxis->setRange(first, std::max(last, first + 1));
    const double margin = std::max(1.0, (MaxScore - MinScore) * 0.05);
    ScoreAxis->setRange(MinScore - margin, MaxScore + margin);
}

} // namespace fraymind
