#include "EvaluationChart.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

#include "report/RocCurve.h"
#include "report/ScoreKind.h"

using namespace QtCharts;

namespace {

const QColor kCurveColours[] = {QColor("#d62728"), QColor("#1f77b4"), QColor("#2ca02c")};
// Short, so that the legend fits under the plot.
const char* const kCurveNames[] = {"Colour", "Gradient", "min(c, g)"};

}  // namespace

CEvaluationChart::CEvaluationChart(QWidget* parent) : QChartView(new QChart, parent) {
    QChart* chart = this->chart();
    chart->setTitle(tr("ROC curves"));
    chart->setMargins(QMargins(2, 2, 2, 2));
    // The legend sits in the plot's lower right corner, which ROC curves leave empty, so the
    // plot has the chart's whole width. The rule's point shows as a dot, the curves as lines.
    QLegend* legend = chart->legend();
    legend->setAlignment(Qt::AlignRight);
    legend->setMarkerShape(QLegend::MarkerShapeFromSeries);
    legend->detachFromChart();
    legend->setBackgroundVisible(true);
    legend->setBrush(QColor(255, 255, 255, 230));
    legend->setPen(QPen(QColor("#c8c8c8")));
    connect(chart, &QChart::plotAreaChanged, this, &CEvaluationChart::PlaceLegend);
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(320, 280);
}

void CEvaluationChart::SetSamples(const std::vector<CEvaluatedSample>& samples,
                                  const CDecidingLearner& decider) {
    QChart* chart = this->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    auto* axisX = new QValueAxis;
    auto* axisY = new QValueAxis;
    axisX->setRange(0, 1);
    axisY->setRange(0, 1);
    axisX->setTitleText(tr("False-positive rate"));
    axisY->setTitleText(tr("True-positive rate"));
    for (QValueAxis* axis : {axisX, axisY}) {
        axis->setLabelFormat("%.1f");
        axis->setTickCount(6);
    }
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    const auto attach = [&](QAbstractSeries* series) {
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    };

    auto* chance = new QLineSeries;
    chance->append(0, 0);
    chance->append(1, 1);
    chance->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    attach(chance);
    chart->legend()->markers(chance).first()->setVisible(false);

    for (const ScoreKind kind : kScoreKinds) {
        const int slot = static_cast<int>(kind);
        const RocCurve curve = ComputeRoc(samples, kind);
        auto* series = new QLineSeries;
        series->setName(
            QStringLiteral("%1 AUC %2")
                .arg(tr(kCurveNames[slot]))
                .arg(curve.auc ? QString::number(*curve.auc, 'f', 3) : QStringLiteral("n/a")));
        series->setPen(QPen(kCurveColours[slot], 2));
        for (const RocPoint& p : curve.points)
            series->append(p.falsePositiveRate, p.truePositiveRate);
        attach(series);
    }
    const bool trees = decider.IsTreesRule();
    if (!trees) {
        const RocCurve curve = ComputeRoc(samples, ScoreKind::kLearner);
        auto* series = new QLineSeries;
        series->setName(
            QStringLiteral("%1 AUC %2")
                .arg(QString::fromStdString(decider.Name()))
                .arg(curve.auc ? QString::number(*curve.auc, 'f', 3) : QStringLiteral("n/a")));
        series->setPen(QPen(QColor("#9467bd"), 2));
        for (const RocPoint& p : curve.points)
            series->append(p.falsePositiveRate, p.truePositiveRate);
        attach(series);
    }
    auto* rule = new QScatterSeries;
    rule->setName(trees ? tr("rule: both > 0.5")
                        : tr("decision of %1").arg(QString::fromStdString(decider.Name())));
    rule->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    rule->setMarkerSize(13);
    // A colour of its own: in the legend it must not pass for the min(c, g) curve.
    rule->setColor(QColor("#ff9f1c"));
    rule->setBorderColor(Qt::black);
    if (const auto point =
            OperatingPoint(samples, trees ? ScoreKind::kCombined : ScoreKind::kLearner))
        rule->append(point->falsePositiveRate, point->truePositiveRate);
    attach(rule);
    // The legend takes its new entries only once control returns to the event loop.
    QMetaObject::invokeMethod(this, &CEvaluationChart::PlaceLegend, Qt::QueuedConnection);
}

void CEvaluationChart::PlaceLegend() {
    QChart* chart = this->chart();
    QLegend* legend = chart->legend();
    const QRectF plot = chart->plotArea();
    // A detached legend does not size itself: one row per named series (the chance line has
    // no name and no entry), as wide as the widest name.
    const QFontMetrics metrics(legend->font());
    int rows = 0, widest = 0;
    for (const QAbstractSeries* series : chart->series()) {
        if (series->name().isEmpty()) continue;
        ++rows;
        widest = std::max(widest, metrics.horizontalAdvance(series->name()));
    }
    const QSizeF size(widest + 64, rows * (metrics.height() + 10) + 16);
    legend->setGeometry(
        QRectF(plot.bottomRight() - QPointF(size.width() + 4, size.height() + 4), size));
    legend->update();
}
