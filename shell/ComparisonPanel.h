#pragma once
#include <QWidget>

#include "report/Comparison.h"

class QLabel;
class QTableWidget;
namespace QtCharts {
class QChart;
}

// The last Compare Classifiers run: one row per learner (accuracy, false positives and
// negatives, AUC, spam caught at the 1 % and 2 % operating points, seconds) beside the
// learners' ROC curves on one plot. Shown in the Results dock.
class CComparisonPanel : public QWidget {
    Q_OBJECT
  public:
    explicit CComparisonPanel(QWidget* parent = nullptr);

    void SetComparison(const CComparison& comparison);
    // The height that shows the table without scrolling.
    int FittingHeight() const;

    // The parts, for the tests.
    QTableWidget* Table() const { return m_pTable; }
    QtCharts::QChart* Chart() const { return m_pChart; }

  private:
    void FillTable(const CComparison& comparison);
    void FillChart(const CComparison& comparison);

    QLabel* m_pSummary = nullptr;
    QTableWidget* m_pTable = nullptr;
    QtCharts::QChart* m_pChart = nullptr;
};
