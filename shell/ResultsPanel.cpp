#include "ResultsPanel.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "commands/Workbench.h"
#include "report/CategoryRates.h"
#include "report/ConfusionMatrix.h"
#include "report/RocCurve.h"
#include "report/Thumbnail.h"

using namespace QtCharts;

namespace {

constexpr int kThumbnailSide = 80;
const char* const kMatrixTitles[] = {"Colour feature", "Gradient feature",
                                     "Both trees (the decision)"};
const QColor kCurveColours[] = {QColor("#d62728"), QColor("#1f77b4"), QColor("#2ca02c")};
// Short, so that the legend fits under the plot.
const char* const kCurveNames[] = {"Colour", "Gradient", "min(c, g)"};

int Slot(ScoreKind kind) {
    return static_cast<int>(kind);
}

QString RateText(int numerator, int denominator) {
    const auto rate = Rate(numerator, denominator);
    return QStringLiteral("%1 (%2/%3)")
        .arg(rate ? QString::number(*rate, 'f', 3) : QStringLiteral("n/a"))
        .arg(numerator)
        .arg(denominator);
}

QTableWidgetItem* Item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QTableWidget* MakeTable(int rows, int columns, const QStringList& headers) {
    auto* table = new QTableWidget(rows, columns);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The layout, not the header texts, decides the width.
    table->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    table->setMinimumWidth(220);
    return table;
}

// Fits the table's height to its rows, so that no scroll bar hides a row.
void FitHeight(QTableWidget* table) {
    table->resizeRowsToContents();
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    for (int r = 0; r < table->rowCount(); ++r) height += table->rowHeight(r);
    table->setFixedHeight(height);
}

// A thumbnail over its caption's lines, each on a line of its own and elided in the middle to
// the cell's width, so that every cell has the same height and a name keeps both its category
// prefix and its number.
class CThumbnailDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem box = option;
        initStyleOption(&box, index);
        box.text.clear();
        box.icon = QIcon();
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &box, painter, view);
        const QRect cell = option.rect.adjusted(4, 4, -4, -2);
        const QSize side = option.decorationSize;
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        icon.paint(painter, QRect(cell.left() + (cell.width() - side.width()) / 2, cell.top(),
                                  side.width(), side.height()));
        painter->save();
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        int y = cell.top() + side.height() + 2;
        for (const QString& line : index.data(Qt::DisplayRole).toString().split('\n')) {
            const QString shown =
                option.fontMetrics.elidedText(line, Qt::ElideMiddle, cell.width());
            painter->drawText(QRect(cell.left(), y, cell.width(), option.fontMetrics.height()),
                              Qt::AlignHCenter | Qt::AlignTop, shown);
            y += option.fontMetrics.height();
        }
        painter->restore();
    }
};

QImage ToQImage(const cv::Mat& bgr) {
    if (bgr.empty()) return {};
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return QImage(rgb.data, rgb.cols, rgb.rows, static_cast<int>(rgb.step), QImage::Format_RGB888)
        .copy();
}

}  // namespace

CResultsPanel::CResultsPanel(QWidget* parent) : QWidget(parent) {
    qRegisterMetaType<std::vector<int>>();
    // Laid out to fit a dock a third of a laptop screen high: the three matrices side by side
    // above the thumbnails, then the categories, then the chart, which takes the rest.
    auto* content = new QWidget;
    auto* left = new QVBoxLayout;
    left->addWidget(MakeMatrices());
    left->addWidget(new QLabel(tr("Misclassified images (click to open):")));
    left->addWidget(MakeThumbnails());
    left->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 7);
    top->addWidget(MakeCategories(), 2);
    top->addWidget(MakeChart(), 4);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(6, 4, 6, 4);
    m_pSummary = new QLabel(tr("No evaluation yet: run Test All Samples or Cross Validation."));
    column->addWidget(m_pSummary);
    column->addLayout(top, 1);

    m_pScroll = new QScrollArea;
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pScroll);
}

int CResultsPanel::FittingHeight() const {
    return m_pScroll->widget()->sizeHint().height() + 2 * m_pScroll->frameWidth();
}

QTableWidget* CResultsPanel::MatrixTable(ScoreKind kind) const {
    return m_matrices[Slot(kind)];
}

QWidget* CResultsPanel::MakeMatrices() {
    auto* box = new QWidget;
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(2);
    // The decision first: it is what the log's rates count.
    int place = 0;
    for (const ScoreKind kind : {ScoreKind::kCombined, ScoreKind::kColour, ScoreKind::kGradient}) {
        const int slot = Slot(kind);
        auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(tr(kMatrixTitles[slot])));
        auto* table = MakeTable(2, 2, {tr("blocked"), tr("passed")});
        table->setMinimumWidth(180);
        table->setToolTip(tr("Click a cell to list its samples"));
        connect(table, &QTableWidget::cellClicked, this,
                [this, kind](int row, int column) { OnMatrixClicked(kind, row, column); });
        m_matrices[slot] = table;
        m_matrixRates[slot] = new QLabel;
        layout->addWidget(title, 0, place);
        layout->addWidget(table, 1, place);
        layout->addWidget(m_matrixRates[slot], 2, place, Qt::AlignTop);
        layout->setColumnStretch(place, 1);
        ++place;
    }
    return box;
}

QWidget* CResultsPanel::MakeCategories() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title =
        new QLabel(tr("<b>Categories</b>: detection rate of each spam category, "
                      "false-block rate of normal images (click: the misclassified)"));
    title->setWordWrap(true);
    layout->addWidget(title);
    m_pCategories = MakeTable(7, 3, {tr("tested"), tr("blocked"), tr("rate")});
    m_pCategories->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pCategories->setMinimumWidth(230);
    QStringList groups;
    for (int c = 1; c <= 6; ++c) groups << tr("spam %1").arg(c);
    groups << tr("normal");
    m_pCategories->setVerticalHeaderLabels(groups);
    connect(m_pCategories, &QTableWidget::cellClicked, this,
            [this](int row, int) { OnCategoryClicked(row); });
    layout->addWidget(m_pCategories);
    layout->addStretch(1);
    return box;
}

QWidget* CResultsPanel::MakeChart() {
    m_pChart = new QChart;
    m_pChart->setTitle(tr("ROC curves"));
    m_pChart->setMargins(QMargins(2, 2, 2, 2));
    // The legend sits in the plot's lower right corner, which ROC curves leave empty, so the
    // plot has the chart's whole width. The rule's point shows as a dot, the curves as lines.
    QLegend* legend = m_pChart->legend();
    legend->setAlignment(Qt::AlignRight);
    legend->setMarkerShape(QLegend::MarkerShapeFromSeries);
    legend->detachFromChart();
    legend->setBackgroundVisible(true);
    legend->setBrush(QColor(255, 255, 255, 230));
    legend->setPen(QPen(QColor("#c8c8c8")));
    connect(m_pChart, &QChart::plotAreaChanged, this, &CResultsPanel::PlaceLegend);
    auto* view = new QChartView(m_pChart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(320, 280);
    return view;
}

QWidget* CResultsPanel::MakeThumbnails() {
    m_pThumbnails = new QListWidget;
    m_pThumbnails->setViewMode(QListView::IconMode);
    m_pThumbnails->setFlow(QListView::LeftToRight);
    m_pThumbnails->setWrapping(false);
    m_pThumbnails->setMovement(QListView::Static);
    m_pThumbnails->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    m_pThumbnails->setUniformItemSizes(true);
    m_pThumbnails->setItemDelegate(new CThumbnailDelegate(m_pThumbnails));
    // Two caption lines under every thumbnail, whatever its name.
    const int captions = 2 * m_pThumbnails->fontMetrics().height();
    m_pThumbnails->setGridSize(QSize(kThumbnailSide + 40, kThumbnailSide + captions + 12));
    m_pThumbnails->setFixedHeight(kThumbnailSide + captions + 12 +
                                  m_pThumbnails->horizontalScrollBar()->sizeHint().height() + 6);
    connect(m_pThumbnails, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        emit sampleActivated(item->data(Qt::UserRole).toInt());
    });
    return m_pThumbnails;
}

void CResultsPanel::SetEvaluation(const CEvaluationRecord& record, const ImageSource& images) {
    m_record = record;
    // A cell picked in the last evaluation means nothing in this one.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_pCategories),
                                    static_cast<QAbstractItemView*>(m_pThumbnails),
                                    static_cast<QAbstractItemView*>(m_matrices[0]),
                                    static_cast<QAbstractItemView*>(m_matrices[1]),
                                    static_cast<QAbstractItemView*>(m_matrices[2])})
        view->selectionModel()->clear();  // the current cell too, not only the selection
    const ConfusionMatrix all = CountConfusion(m_record.samples, ScoreKind::kCombined);
    const int folds = static_cast<int>(m_record.Folds().size());
    const QString title = m_record.kind != EvaluationKind::kCrossValidation ? tr("Test All Samples")
                          : folds == CWorkbench::kFolds
                              ? tr("Cross Validation, all %1 folds").arg(folds)
                              : tr("Cross Validation, stopped after %1 of %2 folds")
                                    .arg(folds)
                                    .arg(CWorkbench::kFolds);
    m_pSummary->setText(tr("<b>%1</b>: %2 images tested, %3 spam, %4 normal, %5 unlabelled")
                            .arg(title)
                            .arg(all.Tested())
                            .arg(all.Spam())
                            .arg(all.Normal())
                            .arg(all.unlabelled));
    for (const ScoreKind kind : kScoreKinds) FillMatrix(kind);
    FillCategories();
    FillChart();
    FillThumbnails(images);
}

void CResultsPanel::FillMatrix(ScoreKind kind) {
    const ConfusionMatrix m = CountConfusion(m_record.samples, kind);
    QTableWidget* table = m_matrices[Slot(kind)];
    // Short row headings leave the two columns room; the summary line gives the counts.
    table->setVerticalHeaderLabels({tr("spam"), tr("normal")});
    const auto cell = [](int count, int total) {
        const auto rate = Rate(count, total);
        return Item(QStringLiteral("%1\n%2").arg(count).arg(rate ? QString::number(*rate, 'f', 3)
                                                                 : QStringLiteral("n/a")));
    };
    table->setItem(0, 0, cell(m.spamBlocked, m.Spam()));
    table->setItem(0, 1, cell(m.spamPassed, m.Spam()));
    table->setItem(1, 0, cell(m.normalBlocked, m.Normal()));
    table->setItem(1, 1, cell(m.normalPassed, m.Normal()));
    table->item(0, 1)->setToolTip(tr("Missed spam"));
    table->item(1, 0)->setToolTip(tr("Normal images blocked"));
    for (const auto& [row, column] : {std::pair{0, 1}, std::pair{1, 0}})
        table->item(row, column)->setBackground(QColor("#fde2e2"));
    FitHeight(table);
    // One line under the matrix; the counts behind each rate in its tooltip.
    const auto rate = [](int numerator, int denominator) {
        const auto value = Rate(numerator, denominator);
        return value ? QString::number(*value, 'f', 3) : QStringLiteral("n/a");
    };
    QLabel* rates = m_matrixRates[Slot(kind)];
    rates->setText(tr("Acc %1  FP %2  FN %3")
                       .arg(rate(m.Correct(), m.Tested()))
                       .arg(rate(m.normalBlocked, m.Normal()))
                       .arg(rate(m.spamPassed, m.Spam())));
    rates->setToolTip(tr("Accuracy %1   FP %2   FN %3")
                          .arg(RateText(m.Correct(), m.Tested()))
                          .arg(RateText(m.normalBlocked, m.Normal()))
                          .arg(RateText(m.spamPassed, m.Spam())));
}

void CResultsPanel::FillCategories() {
    const auto rates = CountCategories(m_record.samples);
    for (int row = 0; row < static_cast<int>(rates.size()); ++row) {
        const CategoryRate& c = rates[row];
        const auto rate = Rate(c.blocked, c.total);
        m_pCategories->setItem(row, 0, Item(QString::number(c.total)));
        m_pCategories->setItem(row, 1, Item(QString::number(c.blocked)));
        m_pCategories->setItem(row, 2,
                               Item(rate ? QString::number(*rate, 'f', 3) : QStringLiteral("n/a")));
    }
    FitHeight(m_pCategories);
}

void CResultsPanel::FillChart() {
    m_pChart->removeAllSeries();
    for (QAbstractAxis* axis : m_pChart->axes()) {
        m_pChart->removeAxis(axis);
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
    m_pChart->addAxis(axisX, Qt::AlignBottom);
    m_pChart->addAxis(axisY, Qt::AlignLeft);
    const auto attach = [&](QAbstractSeries* series) {
        m_pChart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    };

    auto* chance = new QLineSeries;
    chance->append(0, 0);
    chance->append(1, 1);
    chance->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    attach(chance);
    m_pChart->legend()->markers(chance).first()->setVisible(false);

    for (const ScoreKind kind : kScoreKinds) {
        const RocCurve curve = ComputeRoc(m_record.samples, kind);
        auto* series = new QLineSeries;
        series->setName(
            QStringLiteral("%1 AUC %2")
                .arg(tr(kCurveNames[Slot(kind)]))
                .arg(curve.auc ? QString::number(*curve.auc, 'f', 3) : QStringLiteral("n/a")));
        series->setPen(QPen(kCurveColours[Slot(kind)], 2));
        for (const RocPoint& p : curve.points)
            series->append(p.falsePositiveRate, p.truePositiveRate);
        attach(series);
    }
    auto* rule = new QScatterSeries;
    rule->setName(tr("rule: both > 0.5"));
    rule->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    rule->setMarkerSize(13);
    // A colour of its own: in the legend it must not pass for the min(c, g) curve.
    rule->setColor(QColor("#ff9f1c"));
    rule->setBorderColor(Qt::black);
    if (const auto point = OperatingPoint(m_record.samples, ScoreKind::kCombined))
        rule->append(point->falsePositiveRate, point->truePositiveRate);
    attach(rule);
    // The legend takes its new entries only once control returns to the event loop.
    QMetaObject::invokeMethod(this, &CResultsPanel::PlaceLegend, Qt::QueuedConnection);
}

void CResultsPanel::PlaceLegend() {
    QLegend* legend = m_pChart->legend();
    const QRectF plot = m_pChart->plotArea();
    // A detached legend does not size itself: one row per named series (the chance line has
    // no name and no entry), as wide as the widest name.
    const QFontMetrics metrics(legend->font());
    int rows = 0, widest = 0;
    for (const QAbstractSeries* series : m_pChart->series()) {
        if (series->name().isEmpty()) continue;
        ++rows;
        widest = std::max(widest, metrics.horizontalAdvance(series->name()));
    }
    const QSizeF size(widest + 64, rows * (metrics.height() + 10) + 16);
    legend->setGeometry(
        QRectF(plot.bottomRight() - QPointF(size.width() + 4, size.height() + 4), size));
    legend->update();
}

void CResultsPanel::FillThumbnails(const ImageSource& images) {
    m_pThumbnails->clear();
    int shown = 0;
    for (const CEvaluatedSample& s : m_record.samples) {
        if (!s.IsError() || shown >= kMaxThumbnails) continue;
        ++shown;
        const QImage image = ToQImage(zv::MakeThumbnail(images(s), kThumbnailSide));
        auto* item = new QListWidgetItem(ThumbnailCaption(s));
        if (!image.isNull()) item->setIcon(QIcon(QPixmap::fromImage(image)));
        item->setData(Qt::UserRole, s.index);
        item->setToolTip(tr("#%1 %2: %3, colour %4, gradient %5")
                             .arg(s.index)
                             .arg(QString::fromStdString(s.file))
                             .arg(s.IsSpam() ? tr("missed spam") : tr("blocked normal image"))
                             .arg(static_cast<double>(s.colour), 0, 'f', 3)
                             .arg(static_cast<double>(s.gradient), 0, 'f', 3));
        m_pThumbnails->addItem(item);
    }
}

// The file name over what went wrong with it.
QString CResultsPanel::ThumbnailCaption(const CEvaluatedSample& s) const {
    return QString::fromStdString(s.file) + QLatin1Char('\n') +
           (s.IsSpam() ? tr("missed spam") : tr("blocked normal"));
}

QString CResultsPanel::EvaluationName() const {
    return m_record.kind == EvaluationKind::kCrossValidation ? tr("Cross Validation")
                                                             : tr("Test All Samples");
}

void CResultsPanel::OnMatrixClicked(ScoreKind kind, int row, int column) {
    static constexpr MatrixCell kCells[2][2] = {
        {MatrixCell::kSpamBlocked, MatrixCell::kSpamPassed},
        {MatrixCell::kNormalBlocked, MatrixCell::kNormalPassed}};
    static const char* const kCellNames[2][2] = {{"Spam blocked", "Missed spam"},
                                                 {"Normal images blocked", "Normal images passed"}};
    static const char* const kByKind[] = {" by the colour tree", " by the gradient tree", ""};
    if (row < 0 || row > 1 || column < 0 || column > 1) return;
    const QString caption = tr(kCellNames[row][column]) + tr(kByKind[Slot(kind)]) +
                            QStringLiteral(", ") + EvaluationName();
    emit samplesRequested(SamplesInCell(m_record.samples, kind, kCells[row][column]), caption);
}

void CResultsPanel::OnCategoryClicked(int row) {
    if (row < 0 || row > 6) return;
    const QString what =
        row < 6 ? tr("Missed spam of category %1").arg(row + 1) : tr("Normal images blocked");
    emit samplesRequested(ErrorsOfCategory(m_record.samples, row < 6 ? row + 1 : -1),
                          what + QStringLiteral(", ") + EvaluationName());
}
