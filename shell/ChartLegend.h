#pragma once

class QLabel;
namespace QtCharts {
class QChart;
}

// A chart's legend as a label under it: each named series whole, in its colour, the entries
// wrapped onto as many lines as the width needs. The charts' own legends cut names short
// ("Gr", "svm+") once the dock is narrow.
QLabel* NewChartLegend(const char* objectName);
// The chart's named series: a square for a curve, a dot for a point.
void FillChartLegend(QLabel* legend, const QtCharts::QChart& chart);
