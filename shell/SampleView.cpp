/*
 * Shows a list of samples and lets the user open a sample's image or edit its label. The Fill
 * methods each end in FillIndices, which has the model copy the rows from m_pSampleSet, so that
 * pointer must be set first. Double-clicks and activation keys meet in OnRowDoubleClick, which
 * shows the image and, on the Label column, goes on to EditLabel. The std::function members let
 * the owner replace the dialog, the label change and the image display.
 */
#include "SampleView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <numeric>

#include "DialogLabel.h"
#include "ImageWindows.h"
#include "SampleImageWindow.h"
#include "SampleTableModel.h"
#include "sampleset/SampleSet.h"

namespace {
constexpr int kNumberWidth = 60;
}

CSampleView::CSampleView(QWidget* parent)
    : QTableView(parent), m_model(new CSampleTableModel(this)) {
    setModel(m_model);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Fixed row heights keep 20,000 rows cheap to lay out.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* header = horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    // Sorting is done by the model on each heading click, not by the view's own sorting, so a
    // second click on a heading does not reverse the rows.
    connect(header, &QHeaderView::sectionClicked, this, &CSampleView::OnColumnClick);
    connect(this, &QAbstractItemView::doubleClicked, this, &CSampleView::OnRowDoubleClick);
    m_runLabelDialog = [](CDialogLabel& dialog) { return dialog.exec(); };
}

CSampleView::~CSampleView() = default;

void CSampleView::OnInitialUpdate() {
    // Only the rows are cleared; the set pointer and the empty hint stay.
    m_model->Clear();
    // Before the pane is laid out its width means nothing; size the columns when it shows.
    m_bSizeColumnsOnShow = !isVisible();
    if (!m_bSizeColumnsOnShow) SizeColumns();
}

// The horizontal scroll bar's height is always counted, so that its appearance does not eat into
// the kMinimumRows rows.
QSize CSampleView::minimumSizeHint() const {
    const int rows = horizontalHeader()->sizeHint().height() +
                     kMinimumRows * verticalHeader()->defaultSectionSize();
    return {QTableView::minimumSizeHint().width(),
            rows + horizontalScrollBar()->sizeHint().height() + 2 * frameWidth()};
}

void CSampleView::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    // The flag is cleared here, so hiding and showing the pane again keeps widths the user has
    // dragged.
    if (m_bSizeColumnsOnShow) {
        m_bSizeColumnsOnShow = false;
        SizeColumns();
    }
}

void CSampleView::SizeColumns() {
    int right = viewport()->width();
    // Leave room for the scroll bar that the rows will bring, or the columns overflow by its
    // width and a horizontal bar appears for nothing.
    if (!verticalScrollBar()->isVisible())
        right -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    // With a 400 pixel viewport and a 16 pixel scroll bar still to come, (384 - 60) / 3 gives 108
    // for each of the three columns. In a very narrow pane the result stops at 0 instead of going
    // negative.
    const int rest = std::max(0, right - kNumberWidth) / 3;
    setColumnWidth(CSampleTableModel::kNumber, kNumberWidth);
    for (int c = CSampleTableModel::kFileName; c <= CSampleTableModel::kLabel; ++c)
        setColumnWidth(c, rest);
}

void CSampleView::FillSampleList() {
    // A negative count must not reach the vector's constructor, where it would turn into a huge
    // size.
    std::vector<int> all(m_pSampleSet != nullptr ? std::max(0, m_pSampleSet->Count()) : 0);
    std::iota(all.begin(), all.end(), 0);
    FillIndices(all);
}

void CSampleView::FillTrainingList() {
    FillIndices(m_pSampleSet != nullptr ? m_pSampleSet->TrainIndices() : std::vector<int>());
}

void CSampleView::FillErrorList() {
    FillIndices(m_pSampleSet != nullptr ? m_pSampleSet->ErrorIndices() : std::vector<int>());
}

void CSampleView::FillIndices(const std::vector<int>& samples) {
    m_model->Fill(m_pSampleSet, samples);
}

void CSampleView::OnColumnClick(int column) {
    m_model->SortByColumn(column);
}

bool CSampleView::IsActivationKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2;
}

void CSampleView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // Enter on the number pad arrives with KeypadModifier, so that one is let through; with Ctrl,
    // Shift or Alt held the key goes to the table's normal handling.
    if (!IsActivationKey(event->key()) || !current.isValid() ||
        event->modifiers() & ~Qt::KeypadModifier) {
        QTableView::keyPressEvent(event);
        return;
    }
    // F2 is turned into an activation of the Label cell in the same row, so it shows the image and
    // opens the label dialog from any column.
    OnRowDoubleClick(event->key() == Qt::Key_F2 ? current.siblingAtColumn(CSampleTableModel::kLabel)
                                                : current);
}

void CSampleView::OnRowDoubleClick(const QModelIndex& index) {
    if (!index.isValid() || m_pSampleSet == nullptr) return;
    // The row number is only a position in the sorted list; the sample index has to come from the
    // row itself.
    const int s = m_model->RowAt(index.row()).sample;
    // The image shows first and stays while the dialog is open.
    if (m_showSample)
        m_showSample(s);
    else
        ShowSampleImage(*m_pSampleSet, s, window());
    // A row whose sample has gone from the set has no label to edit.
    if (index.column() == CSampleTableModel::kLabel && m_pSampleSet->InRange(s))
        EditLabel(s, index.row());
}

// Searches every row, because sorting and partial lists break any link between row and sample
// index; a sample this pane does not list changes nothing.
void CSampleView::RefreshLabel(int sample) {
    if (m_pSampleSet == nullptr || !m_pSampleSet->InRange(sample)) return;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->RowAt(row).sample == sample)
            m_model->SetRowLabel(row, m_pSampleSet->GetLabel(sample));
}

void CSampleView::EditLabel(int sample, int row) {
    CDialogLabel dialog(window());
    dialog.SetSample(m_model->RowAt(row).name, m_pSampleSet->GetLabel(sample));
    PlaceBesideImageWindow(&dialog, kSampleImageWindow);
    if (m_runLabelDialog(dialog) != QDialog::Accepted) return;
    const int label = dialog.m_nLabel;
    // Compared before the label is stored, since afterwards the set may already hold the new
    // value.
    const bool changed = label != m_pSampleSet->GetLabel(sample);
    if (m_setLabel)
        m_setLabel(sample, label);
    else
        m_pSampleSet->SetLabel(sample, label);
    // The label is read back from the set, so the cell shows what was actually stored rather than
    // what was typed in the dialog.
    m_model->SetRowLabel(row, m_pSampleSet->GetLabel(sample));
    if (changed) emit labelEdited(sample);
}

void CSampleView::SetEmptyHint(const QString& hint) {
    if (hint == m_strEmptyHint) return;
    m_strEmptyHint = hint;
    viewport()->update();
}

void CSampleView::paintEvent(QPaintEvent* event) {
    // The table paints first and the hint goes over it; the 24 pixel margin keeps wrapped text off
    // the pane's edges.
    QTableView::paintEvent(event);
    if (m_strEmptyHint.isEmpty() || model() == nullptr || model()->rowCount() > 0) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(24, 24, -24, -24),
                     Qt::AlignCenter | Qt::TextWordWrap, m_strEmptyHint);
}
