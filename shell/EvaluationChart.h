#pragma once
#include <QtCharts/QChartView>
#include <vector>

#include "report/EvaluationRecord.h"

// The ROC curves of the colour and gradient scores and of their minimum, with the rule's
// operating point as a dot; its legend is the page's (ChartLegend).
class CEvaluationChart : public QtCharts::QChartView {
    Q_OBJECT
  public:
    explicit CEvaluationChart(QWidget* parent = nullptr);

    // Another decider than the trees' rule adds its own curve and takes the point from theirs.
    void SetSamples(const std::vector<CEvaluatedSample>& samples,
                    const CDecidingLearner& decider = {});
};
