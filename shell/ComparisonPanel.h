#pragma once
#include <QWidget>

#include "report/Comparison.h"

class QCheckBox;
class QLabel;
class QTableWidget;
namespace QtCharts {
class QChart;
class QValueAxis;
}

// The last Compare Classifiers run: one row per learner (accuracy, false positives and
// negatives, AUC, spam caught at the 1 % and 2 % operating points, seconds) beside the
// learners' ROC curves on one plot, which shows the false-positive rates up to 10 %, where the
// learners differ, unless the whole range is asked for. FP and FN are rates, as on the
// Evaluation page. Shown in the Results dock.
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
    QCheckBox* WholeRangeBox() const { return m_pWholeRange; }
    QLabel* Legend() const { return m_pLegend; }

    // The false-positive rates the plot shows by default.
    static constexpr double kZoomedFalsePositives = 0.1;

  signals:
    // A click on a learner's row: the frame makes it the one that decides.
    void learnerChosen(const QString& learner);

  private:
    void FillTable(const CComparison& comparison);
    void FillChart(const CComparison& comparison);
    void ApplyRange();
    // Wide enough for every heading, so that no heading is cut however many rows there are.
    void FitTableWidth();

    QLabel* m_pSummary = nullptr;
    QTableWidget* m_pTable = nullptr;
    QtCharts::QChart* m_pChart = nullptr;
    QtCharts::QValueAxis* m_pAxisX = nullptr;
    QCheckBox* m_pWholeRange = nullptr;
    QLabel* m_pLegend = nullptr;  // the curves' names in their colours
};
