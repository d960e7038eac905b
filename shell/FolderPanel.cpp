/*
 * Shows the outcome of one folder classification as a summary text above a table of file, score
 * and decision. SetSummary replaces both together and keeps the folder's path, which the
 * double-click handler later joins with the file name in column 0 before it emits imageActivated.
 * Each score cell carries its number beside the displayed text, so that a click on the heading
 * sorts by value.
 */
#include "FolderPanel.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

#include "ResultTables.h"

namespace {

// Sorts by the score's value, not its text; unreadable files last.
class CScoreItem : public QTableWidgetItem {
  public:
    using QTableWidgetItem::QTableWidgetItem;
    // The table calls this for the score column when it sorts. As text "10.5" would come before
    // "9.2"; the numbers under Qt::UserRole give the right order, so every score item needs that
    // data set.
    bool operator<(const QTableWidgetItem& other) const override {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

}  // namespace

CFolderPanel::CFolderPanel(QWidget* parent) : QWidget(parent) {
    m_pSummary = new QLabel(tr("No folder classified yet: run Classify Folder."));
    m_pSummary->setObjectName("folderSummary");
    m_pSummary->setWordWrap(true);
    m_pSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pTable = new QTableWidget(0, 3);
    m_pTable->setObjectName("folderTable");
    m_pTable->setHorizontalHeaderLabels({tr("File"), tr("Score"), tr("Decision")});
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->verticalHeader()->hide();
    m_pTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_pTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_pTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_pTable->setToolTip(tr("Double-click a file to open its image"));
    // The name is read from the clicked row's own item, because after a sort the row number no
    // longer matches the position in the scores.
    connect(m_pTable, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QTableWidgetItem* file = m_pTable->item(row, 0);
        if (file) emit imageActivated(QDir(m_strFolder).filePath(file->text()));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(m_pSummary);
    layout->addWidget(m_pTable, 1);
}

QString CFolderPanel::Summary() const {
    return m_pSummary->text();
}

void CFolderPanel::SetSummary(const CWorkbench::FolderSummary& s, const QString& scoresPath) {
    m_strFolder = QString::fromStdString(s.folder);
    QString text = tr("%1: %2 images, %3 spam, %4 normal, %5 not readable; ")
                       .arg(m_strFolder)
                       .arg(s.images)
                       .arg(s.spam)
                       .arg(s.normal)
                       .arg(s.unreadable);
    text += s.writeError.empty()
                ? tr("scores in %1").arg(scoresPath)
                : tr("cannot write %1: %2").arg(scoresPath, QString::fromStdString(s.writeError));
    if (!s.decider.empty()) text += tr("\nDecided by %1.").arg(QString::fromStdString(s.decider));
    m_pSummary->setText(text);
    // Sorting stays off during the fill: otherwise setItem on the sorted column could move the row
    // at once, and the next setItem for r would land in another file's row.
    m_pTable->setSortingEnabled(false);
    m_pTable->clearContents();
    m_pTable->setRowCount(static_cast<int>(s.scores.size()));
    for (int r = 0; r < m_pTable->rowCount(); ++r) {
        const CWorkbench::FolderScore& score = s.scores[static_cast<std::size_t>(r)];
        m_pTable->setItem(r, 0, ResultItem(QString::fromStdString(score.file), Qt::AlignLeft));
        auto* value = new CScoreItem(score.score ? QString::number(*score.score, 'f', 6)
                                                 : QStringLiteral("\u2013"));
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A missing score is stored as the largest double, so it follows the real scores in
        // ascending order and leads them in descending order.
        value->setData(Qt::UserRole, score.score.value_or(std::numeric_limits<double>::max()));
        m_pTable->setItem(r, 1, value);
        // The missing score is tested first: bSpam counts only for a file that has a score.
        const QString decision = !score.score ? tr("unreadable")
                                 : score.bSpam ? tr("spam")
                                               : tr("normal");
        m_pTable->setItem(r, 2, ResultItem(decision, Qt::AlignLeft));
    }
    // A heading click sorts; until then the rows keep the scores file's order.
    m_pTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_pTable->setSortingEnabled(true);
}
