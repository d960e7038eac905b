/*
 * Shows three 2 by 2 tables of counts, one per kind of score, each with a title above and a line
 * of rates below. SetSamples recounts the samples for each kind through Fill, then rewrites the
 * title of the decision's table to suit the learner that decided. Rows are what an image is, spam
 * or normal, and columns what happened to it, blocked or passed. A click passes on the kind with
 * that row and column, so receivers depend on this arrangement.
 */
#include "ConfusionMatrices.h"

#include <QGridLayout>
#include <QLabel>
#include <QTableWidget>
#include <utility>

#include "ResultTables.h"
#include "report/ConfusionMatrix.h"

namespace {

const char* const kMatrixTitles[] = {"Colour feature", "Gradient feature",
                                     "Both trees (the decision)"};

// The numeric value of the kind indexes the titles, the tables and the rate labels alike. These
// have three entries each, so only values 0 to 2 may be passed, and the titles must stay in the
// order of the enumeration.
int Slot(ScoreKind kind) {
    return static_cast<int>(kind);
}

// Gives the rate with its counts, for instance Rate(10, 150) followed by "(10/150)".
QString RateText(int numerator, int denominator) {
    return QStringLiteral("%1 (%2/%3)")
        .arg(RateFigure(Rate(numerator, denominator)))
        .arg(numerator)
        .arg(denominator);
}

}  // namespace

CConfusionMatrices::CConfusionMatrices(QWidget* parent) : QWidget(parent) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(2);
    // The decision first: it is what the log's rates count.
    int place = 0;
    for (const ScoreKind kind : {ScoreKind::kCombined, ScoreKind::kColour, ScoreKind::kGradient}) {
        // slot says where the widgets are stored and place in which grid column they appear. They
        // differ because the decision is shown first, yet Table and Fill must find it by its kind.
        const int slot = Slot(kind);
        auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(tr(kMatrixTitles[slot])));
        auto* table = MakeResultTable(2, 2, {tr("blocked"), tr("passed")});
        table->setMinimumWidth(180);
        table->setToolTip(tr("Click a cell to list its samples"));
        connect(table, &QTableWidget::cellClicked, this,
                [this, kind](int row, int column) { emit cellClicked(kind, row, column); });
        m_tables[slot] = table;
        m_rates[slot] = new QLabel;
        // Only this title is kept, because it is the one that changes with the deciding learner.
        if (kind == ScoreKind::kCombined) m_pDecisionTitle = title;
        layout->addWidget(title, 0, place);
        layout->addWidget(table, 1, place);
        layout->addWidget(m_rates[slot], 2, place, Qt::AlignTop);
        layout->setColumnStretch(place, 1);
        ++place;
    }
}

QTableWidget* CConfusionMatrices::Table(ScoreKind kind) const {
    return m_tables[Slot(kind)];
}

void CConfusionMatrices::ClearSelection() {
    for (QTableWidget* table : m_tables)
        table->selectionModel()->clear();  // the current cell too, not only the selection
}

void CConfusionMatrices::SetSamples(const std::vector<CEvaluatedSample>& samples,
                                    const CDecidingLearner& decider) {
    for (const ScoreKind kind : kScoreKinds) Fill(samples, kind);
    const bool trees = decider.IsTreesRule();
    // The title is rich text, so a learner's name is escaped; a "<" in it would otherwise be read
    // as markup.
    m_pDecisionTitle->setText(QStringLiteral("<b>%1</b>").arg(
        trees ? tr(kMatrixTitles[Slot(ScoreKind::kCombined)])
              : tr("%1 (the decision)")
                    .arg(QString::fromStdString(decider.Name()).toHtmlEscaped())));
    // The empty tooltip for the trees' rule removes the text left by a learner that decided
    // earlier.
    m_pDecisionTitle->setToolTip(trees ? QString()
                                       : QString::fromStdString(decider.RuleText()));
}

void CConfusionMatrices::Fill(const std::vector<CEvaluatedSample>& samples, ScoreKind kind) {
    const ConfusionMatrix m = CountConfusion(samples, kind);
    QTableWidget* table = m_tables[Slot(kind)];
    // Short row headings leave the two columns room; the summary line gives the counts.
    table->setVerticalHeaderLabels({tr("spam"), tr("normal")});
    const auto cell = [](int count, int total) {
        return ResultItem(QStringLiteral("%1\n%2").arg(count).arg(RateFigure(Rate(count, total))));
    };
    // Each cell is divided by the total of its own row, so the two rates of a row add up to one:
    // of 100 spam images, 90 blocked and 10 passed give 0.9 and 0.1.
    table->setItem(0, 0, cell(m.spamBlocked, m.Spam()));
    table->setItem(0, 1, cell(m.spamPassed, m.Spam()));
    table->setItem(1, 0, cell(m.normalBlocked, m.Normal()));
    table->setItem(1, 1, cell(m.normalPassed, m.Normal()));
    // Tooltips and background belong to the items, and setItem has just replaced those, so they
    // are set anew on each call.
    table->item(0, 1)->setToolTip(tr("Missed spam"));
    table->item(1, 0)->setToolTip(tr("Normal images blocked"));
    for (const auto& [row, column] : {std::pair{0, 1}, std::pair{1, 0}})
        table->item(row, column)->setBackground(QColor("#fde2e2"));
    FitTableHeight(table);
    // One line under the matrix; the counts behind each rate in its tooltip.
    QLabel* rates = m_rates[Slot(kind)];
    // With 90 of 100 spam images blocked and 140 of 150 normal ones passed, accuracy is 230/250 =
    // 0.92, FP is 10/150 and FN is 10/100.
    rates->setText(tr("Acc %1  FP %2  FN %3")
                       .arg(RateFigure(Rate(m.Correct(), m.Tested())))
                       .arg(RateFigure(Rate(m.normalBlocked, m.Normal())))
                       .arg(RateFigure(Rate(m.spamPassed, m.Spam()))));
    rates->setToolTip(tr("Accuracy %1   FP %2   FN %3")
                          .arg(RateText(m.Correct(), m.Tested()))
                          .arg(RateText(m.normalBlocked, m.Normal()))
                          .arg(RateText(m.spamPassed, m.Spam())));
}
