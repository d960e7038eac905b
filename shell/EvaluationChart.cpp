/*
 * Draws the ROC curves of an evaluation together with the point at which the decision works.
 * SetSamples discards the old series and axes and builds everything again: the diagonal of chance,
 * one curve per kind of score, a further curve when a learner other than the trees' rule decided,
 * and the marker. The names given to the series matter outside the plot, because the chart's own
 * legend is hidden and a separate label takes its entries from them.
 */
#include "EvaluationChart.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

#include "report/RocCurve.h"
#include "report/ScoreKind.h"

using namespace QtCharts;

namespace {

// Indexed by the numeric value of the score kind, as are the names below, so both lists must keep
// the enumeration's order.
const QColor kCurveColours[] = {QColor("#d62728"), QColor("#1f77b4"), QColor("#2ca02c")};
// Short, so that the legend takes few lines.
const char* const kCurveNames[] = {"Colour", "Gradient", "min(c, g)"};

}  // namespace

CEvaluationChart::CEvaluationChart(QWidget* parent) : QChartView(new QChart, parent) {
    QChart* chart = this->chart();
    chart->setTitle(tr("ROC curves"));
    chart->setMargins(QMargins(2, 2, 2, 2));
    // The page shows the legend under the chart, so the plot has the chart's whole size.
    chart->legend()->hide();
    setRenderHint(QPainter::Antialiasing);
    // Low enough that the whole chart and its legend fit the Results dock of a 700-pixel-high
    // window, and wide enough that the legend takes three lines.
    setMinimumSize(340, 170);
}

void CEvaluationChart::SetSamples(const std::vector<CEvaluatedSample>& samples,
                                  const CDecidingLearner& decider) {
    QChart* chart = this->chart();
    // This deletes the series. The axes are released by removeAxis instead and become the caller's
    // to delete; left in place, they would multiply with each evaluation.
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
        // Six ticks from 0 to 1 lie 0.2 apart, which one decimal prints exactly.
        axis->setTickCount(6);
    }
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // The order inside matters: a series can be attached to an axis only after both belong to the
    // chart.
    const auto attach = [&](QAbstractSeries* series) {
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    };

    // It gets no name on purpose of the legend: FillChartLegend leaves out series with an empty
    // one.
    auto* chance = new QLineSeries;
    chance->append(0, 0);
    chance->append(1, 1);
    chance->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    attach(chance);

    for (const ScoreKind kind : kScoreKinds) {
        const int slot = static_cast<int>(kind);
        const RocCurve curve = ComputeRoc(samples, kind);
        auto* series = new QLineSeries;
        // The area goes into the name, for instance "Colour AUC 0.953". When the curve has no area
        // the name says "n/a", and the series is still added.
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
    // The trees' rule already has its curve from the loop above; only another learner needs one
    // computed from its own scores.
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
    // The marker is computed from the same kind of score as the deciding curve. When there is no
    // operating point the series stays empty but is still attached, so its name remains available
    // to the legend.
    if (const auto point =
            OperatingPoint(samples, trees ? ScoreKind::kCombined : ScoreKind::kLearner))
        rule->append(point->falsePositiveRate, point->truePositiveRate);
    attach(rule);
}
