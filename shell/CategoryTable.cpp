/*
 * Shows how many images of each spam category, and of the normal ones, were tested and blocked.
 * The row number ties everything together: category c sits in row c - 1 and the normal images come
 * last, and a click on a cell or a row heading emits that row number. SetNames changes only the
 * headings and SetSamples only the figures, so either can be called without the other.
 */
#include "CategoryTable.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ResultTables.h"
#include "report/CategoryRates.h"
#include "report/ConfusionMatrix.h"

CCategoryTable::CCategoryTable(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title =
        new QLabel(tr("<b>Categories</b>: detection rate of each spam category, "
                      "false-block rate of normal images (click: the misclassified)"));
    title->setWordWrap(true);
    layout->addWidget(title);
    m_pTable = MakeResultTable(7, 3, {tr("tested"), tr("blocked"), tr("rate")});
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setMinimumWidth(230);
    SetNames({});
    connect(m_pTable, &QTableWidget::cellClicked, this,
            [this](int row, int) { emit categoryClicked(row); });
    // The row's heading ("spam 2") names the category: a click on it is a click on the row.
    connect(m_pTable->verticalHeader(), &QHeaderView::sectionClicked, this,
            &CCategoryTable::categoryClicked);
    layout->addWidget(m_pTable);
    layout->addStretch(1);
}

QString CategoryHeading(const CategoryNames& names, int category) {
    return names.IsNamed(category)
               ? QStringLiteral("%1 %2").arg(category).arg(
                     QString::fromStdString(names.Name(category)))
               : CCategoryTable::tr("category %1").arg(category);
}

void CCategoryTable::SetNames(const CategoryNames& names) {
    QStringList groups;
    for (int c = 1; c <= kNamedCategories; ++c) groups << CategoryHeading(names, c);
    groups << tr("normal");
    // This makes sure the heading items exist, which the loop below dereferences to set their
    // tooltips.
    m_pTable->setVerticalHeaderLabels(groups);
    for (int c = 1; c <= kNamedCategories; ++c)
        m_pTable->verticalHeaderItem(c - 1)->setToolTip(
            tr("Spam category %1: the images whose names begin with %1").arg(c));
}

void CCategoryTable::ClearSelection() {
    // Clearing the selection model drops the current cell as well, which clearing just the
    // selection would leave marked.
    m_pTable->selectionModel()->clear();
}

void CCategoryTable::SetSamples(const std::vector<CEvaluatedSample>& samples) {
    const auto rates = CountCategories(samples);
    // The counts must come in the order of the rows, spam categories first and normal images last,
    // because the index alone picks the row. With 40 tested and 30 blocked the last column shows
    // Rate(30, 40).
    for (int row = 0; row < static_cast<int>(rates.size()); ++row) {
        const CategoryRate& c = rates[row];
        m_pTable->setItem(row, 0, ResultItem(QString::number(c.total)));
        m_pTable->setItem(row, 1, ResultItem(QString::number(c.blocked)));
        m_pTable->setItem(row, 2, ResultItem(RateFigure(Rate(c.blocked, c.total))));
    }
    FitTableHeight(m_pTable);
}
