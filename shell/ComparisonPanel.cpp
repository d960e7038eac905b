/*
 * Presents one comparison of learners as a summary text, a table of figures and a plot of ROC
 * curves. SetComparison is the entry point: it rewrites the summary, then refills the table and
 * the chart from the same rows, so a learner's row index gives it the same colour in both. Rows
 * that are not scored keep a line in the table but get no curve. The check box only changes the
 * range of the horizontal axis, and a click on a row emits the learner's name.
 */
#include "ComparisonPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <iterator>

#include "ChartLegend.h"
#include "ResultTables.h"
#include "report/ConfusionMatrix.h"
#include "report/RocCurve.h"

using namespace QtCharts;

namespace {

// The colours of the HTML report's comparison, in the same order.
const QColor kColours[] = {QColor("#d62728"), QColor("#1f77b4"), QColor("#2ca02c"),
                           QColor("#9467bd"), QColor("#ff7f0e"), QColor("#8c564b"),
                           QColor("#e377c2"), QColor("#17becf")};

// A missing value becomes "n/a" rather than a zero, which would read as a real result. With 4
// decimals, 0.91237 is shown as 0.9124.
QString Figure(const std::optional<double>& value, int decimals) {
    return value ? QString::number(*value, 'f', decimals) : QStringLiteral("n/a");
}

// A rate as the Evaluation page gives it, the count behind it in the tooltip.
QTableWidgetItem* RateItem(int count, int total, const QString& of) {
    // For 3 of 150 normal images the cell shows Rate(3, 150) and the tooltip "3 of 150 normal
    // images blocked".
    QTableWidgetItem* item = ResultItem(RateFigure(Rate(count, total)));
    item->setToolTip(QStringLiteral("%1 of %2 %3").arg(count).arg(total).arg(of));
    return item;
}

}  // namespace

CComparisonPanel::CComparisonPanel(QWidget* parent) : QWidget(parent) {
    m_pSummary = new QLabel(tr("No comparison yet: run Compare Classifiers."));
    m_pSummary->setWordWrap(true);

    m_pTable = new QTableWidget(0, 8);
    m_pTable->setObjectName("comparisonTable");
    // The long headings on two lines, so that the figures' columns stay narrow.
    m_pTable->setHorizontalHeaderLabels({tr("Learner"), tr("Accuracy"), tr("FP"), tr("FN"),
                                         tr("AUC"), tr("Caught\n\u2264 1 %"),
                                         tr("Caught\n\u2264 2 %"), tr("Seconds")});
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->verticalHeader()->hide();
    // Each column as wide as its heading and figures need; the last takes what is left.
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    // There are no rows yet, so this first call measures the headings alone; FillTable calls it
    // again once there are names.
    FitTableWidth();

    m_pChart = new QChart;
    m_pChart->setTitle(tr("ROC curves of the learners"));
    m_pChart->setMargins(QMargins(2, 2, 2, 2));
    m_pChart->legend()->hide();  // ChartLegend's under the chart instead
    // The view takes ownership of the chart, so m_pChart is usable only as long as the view lives.
    auto* view = new QChartView(m_pChart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(320, 200);
    m_pLegend = NewChartLegend("comparisonLegend");
    m_pWholeRange = new QCheckBox(tr("&Whole false-positive range"));
    m_pWholeRange->setObjectName("comparisonWholeRange");
    m_pWholeRange->setToolTip(
        tr("Off: false-positive rates up to 10 %, where a spam filter has to work"));
    // The box can be toggled before any comparison has been shown; ApplyRange returns early while
    // there is no axis.
    connect(m_pWholeRange, &QCheckBox::toggled, this, &CComparisonPanel::ApplyRange);
    // Whichever column is clicked, the name is read from column 0. Its text is what receivers of
    // the signal get, so that cell must hold the plain learner name without decoration.
    connect(m_pTable, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (const QTableWidgetItem* item = m_pTable->item(row, 0))
            emit learnerChosen(item->text());
    });

    auto* left = new QVBoxLayout;
    left->addWidget(m_pSummary);
    left->addWidget(m_pTable, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(view, 1);
    right->addWidget(m_pLegend);
    right->addWidget(m_pWholeRange);
    // The widgets above were created without a parent; installing this layout on the panel and
    // adding the two columns to it makes the panel their parent.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);
}

void CComparisonPanel::FitTableWidth() {
    const QHeaderView* header = m_pTable->horizontalHeader();
    // Room for the vertical scroll bar is always included, so its appearance does not take width
    // from the columns.
    int width = 2 * m_pTable->frameWidth() + m_pTable->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_pTable->columnCount(); ++c) width += header->sectionSizeHint(c);
    // The learners' names beside their heading.
    int names = 0;
    for (int r = 0; r < m_pTable->rowCount(); ++r)
        if (const QTableWidgetItem* item = m_pTable->item(r, 0))
            names = std::max(names, m_pTable->fontMetrics().horizontalAdvance(item->text()) + 16);
    // Only the part of the longest name that exceeds the heading is added, since the heading is
    // already in the sum. With a heading of 60 pixels and a name of 84 + 16 = 100, the width grows
    // by 40.
    width += std::max(0, names - header->sectionSizeHint(0));
    m_pTable->horizontalHeader()->setMinimumSectionSize(0);
    m_pTable->setMinimumWidth(width);
}

int CComparisonPanel::FittingHeight() const {
    return sizeHint().height();
}

void CComparisonPanel::SetComparison(const CComparison& comparison) {
    // The arguments fill the placeholders by number, not by position in the text: learners go to
    // %1, images to %2 and folds to %3, though %3 is read before %2. The fold count comes from the
    // first row and stands for all of them; an empty comparison gives 0.
    m_pSummary->setText(
        tr("%1 learners on the %3 folds of cross-validation, %2 images. Accuracy, FP and FN "
           "rates at each learner's default threshold; spam caught with the threshold each "
           "fold's training data allows for at most 1 % or 2 % of normal images blocked. "
           "Click a learner to decide with it.")
            .arg(comparison.rows.size())
            .arg(comparison.images)
            .arg(comparison.rows.empty() ? 0 : comparison.rows.front().folds));
    // Each learner without a score adds a line with the reason. The setText above has replaced the
    // whole text, so lines from an earlier comparison do not pile up.
    for (const CompareRow& row : comparison.rows)
        if (!row.IsScored())
            m_pSummary->setText(m_pSummary->text() + "\n" +
                                tr("%1: n/a, %2.")
                                    .arg(QString::fromStdString(row.learner),
                                         QString::fromStdString(row.UntrainedNote())));
    FillTable(comparison);
    FillChart(comparison);
}

void CComparisonPanel::FillTable(const CComparison& comparison) {
    // The old items are deleted but the headings stay. The row count has to be set before the
    // items, because an item placed outside the table's rows is not stored.
    m_pTable->clearContents();
    m_pTable->setRowCount(static_cast<int>(comparison.rows.size()));
    for (int r = 0; r < m_pTable->rowCount(); ++r) {
        const CompareRow& row = comparison.rows[static_cast<std::size_t>(r)];
        m_pTable->setItem(r, 0, ResultItem(QString::fromStdString(row.learner), Qt::AlignLeft));
        // FillChart takes its colour from the same row index, so both must use the same formula.
        // There are eight colours; the ninth learner, r = 8, gets the first one again.
        m_pTable->item(r, 0)->setForeground(kColours[r % std::size(kColours)]);
        if (!row.IsScored()) {
            // No figures stand for a learner that some fold could not train.
            for (int c = 1; c < 7; ++c) {
                m_pTable->setItem(r, c, ResultItem(QStringLiteral("n/a")));
                m_pTable->item(r, c)->setToolTip(QString::fromStdString(row.UntrainedNote()));
            }
            // The time is shown even without a score, since the run took it all the same.
            m_pTable->setItem(r, 7, ResultItem(QString::number(row.seconds, 'f', 1)));
            continue;
        }
        m_pTable->setItem(r, 1, ResultItem(Figure(row.Accuracy(), 4)));
        // The vector holds one flag per image, true for spam. With 250 entries of which 100 are
        // true, normal is 150; false positives are then divided by 150 and false negatives by 100,
        // not by 250.
        const int spam = static_cast<int>(std::count(row.spam.begin(), row.spam.end(), true));
        const int normal = static_cast<int>(row.spam.size()) - spam;
        m_pTable->setItem(r, 2, RateItem(row.falsePositives, normal, tr("normal images blocked")));
        m_pTable->setItem(r, 3, RateItem(row.falseNegatives, spam, tr("spam images passed")));
        m_pTable->setItem(r, 4, ResultItem(Figure(row.auc, 4)));
        m_pTable->setItem(r, 5, ResultItem(Figure(row.caughtAt1, 3)));
        m_pTable->setItem(r, 6, ResultItem(Figure(row.caughtAt2, 3)));
        m_pTable->setItem(r, 7, ResultItem(QString::number(row.seconds, 'f', 1)));
    }
    m_pTable->resizeRowsToContents();
    // Must follow the filling, because it measures the names in column 0.
    FitTableWidth();
}

void CComparisonPanel::FillChart(const CComparison& comparison) {
    // The chart deletes its series here, but removeAxis hands each axis back to the caller, hence
    // the explicit delete. Without this step every new comparison would add another pair of axes.
    m_pChart->removeAllSeries();
    for (QAbstractAxis* axis : m_pChart->axes()) {
        m_pChart->removeAxis(axis);
        delete axis;
    }
    auto* x = new QValueAxis;
    x->setTitleText(tr("false-positive rate"));
    // The axis this member pointed to has just been deleted, so it must be replaced before
    // ApplyRange runs at the end.
    m_pAxisX = x;
    auto* y = new QValueAxis;
    y->setRange(0.0, 1.0);
    y->setTitleText(tr("true-positive rate"));
    m_pChart->addAxis(x, Qt::AlignBottom);
    m_pChart->addAxis(y, Qt::AlignLeft);
    for (std::size_t i = 0; i < comparison.rows.size(); ++i) {
        const CompareRow& row = comparison.rows[i];
        // Skipping a row leaves i counting, so the curves after it still match the colours of
        // their table rows.
        if (!row.IsScored()) continue;
        const RocCurve curve = CompareRowCurve(row);
        auto* series = new QLineSeries;
        series->setName(QString::fromStdString(row.learner));
        series->setPen(QPen(kColours[i % std::size(kColours)], 2));
        for (const RocPoint& point : curve.points)
            series->append(point.falsePositiveRate, point.truePositiveRate);
        // The series has to be in the chart, as the axes already are, before it can be attached to
        // them.
        m_pChart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    // The legend is built from the series now in the chart, so it comes after the loop.
    FillChartLegend(m_pLegend, *m_pChart);
    // The new axis has no range yet; this applies the current state of the check box, so the
    // user's choice outlasts a new comparison.
    ApplyRange();
}

void CComparisonPanel::ApplyRange() {
    if (m_pAxisX == nullptr) return;
    const bool whole = m_pWholeRange->isChecked();
    // Only the visible range changes. The series keep all their points, so switching back needs no
    // new computation.
    m_pAxisX->setRange(0.0, whole ? 1.0 : kZoomedFalsePositives);
    // The narrow range needs the second decimal: with one, 0.02 would be labelled 0.0.
    m_pAxisX->setLabelFormat(whole ? "%.1f" : "%.2f");
    m_pAxisX->setTitleText(whole ? tr("false-positive rate")
                                 : tr("false-positive rate, up to 10 %"));
}
