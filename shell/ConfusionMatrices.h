#pragma once
#include <QWidget>
#include <array>

#include "report/EvaluationRecord.h"
#include "report/ScoreKind.h"

class QLabel;
class QTableWidget;

// The confusion matrices of the decision and of each feature's tree, side by side, each over a
// line of its rates. A click on a cell asks for the samples it counts.
class CConfusionMatrices : public QWidget {
    Q_OBJECT
  public:
    explicit CConfusionMatrices(QWidget* parent = nullptr);

    // The decision's matrix is headed by the learner that decided, with how it decides.
    void SetSamples(const std::vector<CEvaluatedSample>& samples,
                    const CDecidingLearner& decider = {});
    void ClearSelection();
    QTableWidget* Table(ScoreKind kind) const;

  signals:
    void cellClicked(ScoreKind kind, int row, int column);

  private:
    void Fill(const std::vector<CEvaluatedSample>& samples, ScoreKind kind);

    std::array<QTableWidget*, 3> m_tables{};
    std::array<QLabel*, 3> m_rates{};
    QLabel* m_pDecisionTitle = nullptr;
};
