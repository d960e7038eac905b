#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class QTableWidget;
class QTableWidgetItem;

// What the Results dock's tables share: read-only cells, centred unless aligned otherwise,
// tables sized by the layout and as high as their rows.
QTableWidget* MakeResultTable(int rows, int columns, const QStringList& headers);
QTableWidgetItem* ResultItem(const QString& text, Qt::Alignment alignment = Qt::AlignCenter);
void FitTableHeight(QTableWidget* table);
// A rate with three decimals, "n/a" when there is none.
QString RateFigure(const std::optional<double>& rate);
