/*
 * Makes the read-only tables and cells of the results pages and formats their rates; with both
 * scroll bars off, a table is sure to show all its rows only once FitTableHeight has run after
 * filling.
 */
#include "ResultTables.h"

#include <QHeaderView>
#include <QTableWidget>

QTableWidget* MakeResultTable(int rows, int columns, const QStringList& headers) {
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

QTableWidgetItem* ResultItem(const QString& text, Qt::Alignment alignment) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Adds vertical centring for callers that name only a horizontal alignment; AlignCenter has it
    // already.
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

// Fits the table's height to its rows, so that no scroll bar hides a row.
void FitTableHeight(QTableWidget* table) {
    // Row heights must be settled before they are summed; the frame counts twice, top and bottom.
    table->resizeRowsToContents();
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    for (int r = 0; r < table->rowCount(); ++r) height += table->rowHeight(r);
    table->setFixedHeight(height);
}

QString RateFigure(const std::optional<double>& rate) {
    // 0.12345 becomes "0.123"; a missing rate stays distinct from a rate of 0, which reads
    // "0.000".
    return rate ? QString::number(*rate, 'f', 3) : QStringLiteral("n/a");
}
