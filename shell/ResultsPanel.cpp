/*
 * Shows one evaluation as summary text, confusion matrices, a category table, a chart and
 * thumbnails, and turns clicks on the tables into lists of images. SetEvaluation stores the
 * record, its category names and the image source and hands the samples to the views; the click
 * handlers later read this stored state. For a labelled folder a click refills the panel's own
 * thumbnails, so the samples are renumbered by position first. For the other kinds the list goes
 * out with samplesRequested. Clicks on thumbnails are passed on as the panel's own signals.
 */
#include "ResultsPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "CategoryTable.h"
#include "ChartLegend.h"
#include "ConfusionMatrices.h"
#include "EvaluationChart.h"
#include "ThumbnailStrip.h"
#include "commands/Workbench.h"
#include "platform/StringFormat.h"
#include "report/CategoryRates.h"
#include "report/ConfusionMatrix.h"

namespace {

// The decider's rule for the header. The thresholds of a cross-validation's folds show as
// their range, each fold's in the tooltip: five of them on one line made the page scroll.
std::pair<QString, QString> DeciderRule(const CDecidingLearner& decider) {
    // With no threshold or just one, the rule text stands alone and the tooltip is empty; past
    // this line there are at least two, so minmax_element has elements to point at.
    if (decider.thresholds.size() < 2) return {QString::fromStdString(decider.RuleText()), {}};
    const auto [low, high] =
        std::minmax_element(decider.thresholds.begin(), decider.thresholds.end());
    // A copy holding only the lowest threshold gives the rule text that the range is appended to:
    // for 0.41, 0.52 and 0.47 the appended part is "–0.52 in its 3 folds".
    CDecidingLearner lowest = decider;
    lowest.thresholds = {*low};
    const QString rule =
        QString::fromStdString(lowest.RuleText() + zv::StrPrintf("\u2013%.4g in its %zu folds",
                                                                 *high, decider.thresholds.size()));
    QString tip = QObject::tr("Threshold of each fold:");
    for (std::size_t f = 0; f < decider.thresholds.size(); ++f)
        tip += QString::fromStdString(
            zv::StrPrintf("\nfold %zu: score > %.4g", f + 1, decider.thresholds[f]));
    return {rule, tip};
}

}  // namespace

CResultsPanel::CResultsPanel(QWidget* parent) : QWidget(parent) {
    // Lets samplesRequested carry its list through a queued connection, which needs the type
    // registered.
    qRegisterMetaType<std::vector<int>>();
    m_pMatrices = new CConfusionMatrices;
    m_pCategories = new CCategoryTable;
    m_pChart = new CEvaluationChart;
    m_pThumbnails = new CThumbnailStrip;
    connect(m_pMatrices, &CConfusionMatrices::cellClicked, this, &CResultsPanel::OnMatrixClicked);
    connect(m_pCategories, &CCategoryTable::categoryClicked, this,
            &CResultsPanel::OnCategoryClicked);
    connect(m_pThumbnails, &CThumbnailStrip::sampleActivated, this,
            &CResultsPanel::sampleActivated);
    connect(m_pThumbnails, &CThumbnailStrip::fileActivated, this, &CResultsPanel::fileActivated);

    // The header on top, wrapped to the dock's width. Under it the three matrices side by side
    // above the thumbnails, then the categories, all scrolled when the dock is low; then the
    // chart, outside the scrolling, so that it is always whole at the dock's height.
    auto* content = new QWidget;
    auto* left = new QVBoxLayout;
    left->addWidget(m_pMatrices);
    m_pThumbnailCaption = new QLabel(tr("Misclassified images (click to open):"));
    left->addWidget(m_pThumbnailCaption);
    left->addWidget(m_pThumbnails);
    // Takes the spare height, so that the matrices and thumbnails stay at the top.
    left->addStretch(1);
    auto* tables = new QHBoxLayout(content);
    tables->setContentsMargins(0, 0, 0, 0);
    tables->addLayout(left, 7);
    tables->addWidget(m_pCategories, 2);
    m_pScroll = new QScrollArea;
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setWidget(content);

    m_pSummary = new QLabel(tr("No evaluation yet: run Test All Samples or Cross Validation."));
    m_pSummary->setObjectName("resultsSummary");
    m_pSummary->setWordWrap(true);  // never wider than the dock
    auto* chart = new QVBoxLayout;
    chart->addWidget(m_pChart, 1);
    m_pLegend = NewChartLegend("evaluationLegend");
    chart->addWidget(m_pLegend);
    auto* body = new QHBoxLayout;
    body->addWidget(m_pScroll, 9);
    body->addLayout(chart, 4);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->addWidget(m_pSummary);
    column->addLayout(body, 1);
}

// Adds up the column laid out in the constructor: margins, summary, one gap and the body. The
// scrolled part and the chart with its legend stand side by side, so the taller counts: 300 and
// 260 give 300. The scroll area's frame counts twice, top and bottom.
int CResultsPanel::FittingHeight() const {
    const QMargins margins = layout()->contentsMargins();
    const int chart = m_pChart->sizeHint().height() + m_pLegend->sizeHint().height();
    const int body =
        std::max(m_pScroll->widget()->sizeHint().height() + 2 * m_pScroll->frameWidth(), chart);
    return margins.top() + m_pSummary->sizeHint().height() + layout()->spacing() + body +
           margins.bottom();
}

QTableWidget* CResultsPanel::MatrixTable(ScoreKind kind) const {
    return m_pMatrices->Table(kind);
}

QTableWidget* CResultsPanel::CategoryTable() const {
    return m_pCategories->Table();
}

QListWidget* CResultsPanel::Thumbnails() const {
    return m_pThumbnails;
}

QLabel* CResultsPanel::Summary() const {
    return m_pSummary;
}

QLabel* CResultsPanel::Legend() const {
    return m_pLegend;
}

QtCharts::QChart* CResultsPanel::Chart() const {
    return m_pChart->chart();
}

void CResultsPanel::SetEvaluation(const CEvaluationRecord& record, const ImageSource& images) {
    m_record = record;
    // A cell picked in the last evaluation means nothing in this one.
    m_pMatrices->ClearSelection();
    m_pCategories->ClearSelection();
    m_pThumbnails->selectionModel()->clear();
    const ConfusionMatrix all = CountConfusion(m_record.samples, ScoreKind::kCombined);
    const int folds = static_cast<int>(m_record.Folds().size());
    // A cross-validation is complete when the folds found in the record match the planned number;
    // 3 of 5 is titled as stopped.
    const QString title = m_record.kind == EvaluationKind::kTestFolder
                              ? tr("Test Labelled Folder %1")
                                    .arg(QString::fromStdString(m_record.folder).toHtmlEscaped())
                          : m_record.kind != EvaluationKind::kCrossValidation ? tr("Test All Samples")
                          : folds == m_record.plannedFolds
                              ? tr("Cross Validation, all %1 folds").arg(folds)
                              : tr("Cross Validation, stopped after %1 of %2 folds")
                                    .arg(folds)
                                    .arg(m_record.plannedFolds);
    // The summary is rich text, so folder, decider and classifier names are escaped: a folder
    // called "a<b" could otherwise be read as the start of a tag.
    QString summary = tr("<b>%1</b>: %2 images tested, %3 spam, %4 normal, %5 unlabelled")
                          .arg(title)
                          .arg(all.Tested())
                          .arg(all.Spam())
                          .arg(all.Normal())
                          .arg(all.unlabelled);
    const auto [rule, ruleTip] = DeciderRule(m_record.decider);
    if (!m_record.decider.IsTreesRule())
        summary += tr(";<br>decided by %1: %2")
                       .arg(QString::fromStdString(m_record.decider.Name()).toHtmlEscaped(),
                            rule.toHtmlEscaped());
    if (!m_record.classifier.empty())
        summary += tr("<br>Classifier: %1")
                       .arg(QString::fromStdString(m_record.classifier).toHtmlEscaped());
    m_pSummary->setText(summary);
    // Empty below two thresholds, which also removes the tooltip of the last evaluation.
    m_pSummary->setToolTip(ruleTip);
    m_pMatrices->SetSamples(m_record.samples, m_record.decider);
    // Kept for the captions that OnCategoryClicked builds later.
    m_categoryNames = RecordCategoryNames(m_record);
    m_pCategories->SetNames(m_categoryNames);
    m_pCategories->SetSamples(m_record.samples);
    m_pChart->SetSamples(m_record.samples, m_record.decider);
    // Filled from the chart, so the chart must have its samples first.
    FillChartLegend(m_pLegend, *m_pChart->chart());
    m_images = images;
    // ShowFolderImages may have left the caption of a clicked cell here.
    m_pThumbnailCaption->setText(tr("Misclassified images (click to open):"));
    m_pThumbnails->SetSamples(m_record.samples, images);
}

// Returns a copy in which every index is the sample's position, so the third sample has index 2.
// Lists built from it can then be used to look up m_record.samples, while the stored record keeps
// its own indexes.
std::vector<CEvaluatedSample> CResultsPanel::NumberedSamples() const {
    std::vector<CEvaluatedSample> numbered = m_record.samples;
    for (std::size_t i = 0; i < numbered.size(); ++i) numbered[i].index = static_cast<int>(i);
    return numbered;
}

// The positions are used directly as subscripts of m_record.samples, so they must come from
// NumberedSamples of the same record. The images come from the source kept by SetEvaluation.
void CResultsPanel::ShowFolderImages(const std::vector<int>& positions, const QString& caption) {
    std::vector<CEvaluatedSample> shown;
    for (const int p : positions) shown.push_back(m_record.samples[static_cast<std::size_t>(p)]);
    m_pThumbnailCaption->setText(
        tr("%1 \u2013 %2 (click to open):").arg(caption).arg(shown.size()));
    m_pThumbnails->SetSamples(shown, m_images, true);
}

QString CResultsPanel::EvaluationName() const {
    if (m_record.kind == EvaluationKind::kTestFolder) return tr("Test Labelled Folder");
    return m_record.kind == EvaluationKind::kCrossValidation ? tr("Cross Validation")
                                                             : tr("Test All Samples");
}

void CResultsPanel::OnMatrixClicked(ScoreKind kind, int row, int column) {
    // Row 0 is spam and row 1 normal, column 0 blocked and column 1 passed; the cells and their
    // names must keep the same layout.
    static constexpr MatrixCell kCells[2][2] = {
        {MatrixCell::kSpamBlocked, MatrixCell::kSpamPassed},
        {MatrixCell::kNormalBlocked, MatrixCell::kNormalPassed}};
    static const char* const kCellNames[2][2] = {{"Spam blocked", "Missed spam"},
                                                 {"Normal images blocked", "Normal images passed"}};
    // Indexed by the value of ScoreKind, so the order must follow the enum. Value 1 with row 0 and
    // column 1 gives "Missed spam by the gradient tree, Test All Samples" after such a test.
    static const char* const kByKind[] = {" by the colour tree", " by the gradient tree", ""};
    // A click outside the two by two cells asks for nothing and would overrun the tables above.
    if (row < 0 || row > 1 || column < 0 || column > 1) return;
    const QString caption = tr(kCellNames[row][column]) + tr(kByKind[static_cast<int>(kind)]) +
                            QStringLiteral(", ") + EvaluationName();
    if (m_record.kind == EvaluationKind::kTestFolder)
        ShowFolderImages(SamplesInCell(NumberedSamples(), kind, kCells[row][column]), caption);
    else
        emit samplesRequested(SamplesInCell(m_record.samples, kind, kCells[row][column]), caption);
}

void CResultsPanel::OnCategoryClicked(int row) {
    // Rows 0 to 5 stand for categories 1 to 6, and row 6 for blocked normal images, which
    // ErrorsOfCategory is asked for as -1. Row 2 thus lists the missed spam of category 3.
    if (row < 0 || row > 6) return;
    const QString what =
        row < 6 ? tr("Missed spam of %1").arg(CategoryHeading(m_categoryNames, row + 1))
                : tr("Normal images blocked");
    const QString caption = what + QStringLiteral(", ") + EvaluationName();
    if (m_record.kind == EvaluationKind::kTestFolder)
        ShowFolderImages(ErrorsOfCategory(NumberedSamples(), row < 6 ? row + 1 : -1), caption);
    else
        emit samplesRequested(ErrorsOfCategory(m_record.samples, row < 6 ? row + 1 : -1),
                              caption);
}
