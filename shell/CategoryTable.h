#pragma once
#include <QWidget>
#include <vector>

#include "report/EvaluationRecord.h"

class QTableWidget;

// The detection rate of each spam category and the false-block rate of normal images; a click
// on a category's row asks for its misclassified samples.
class CCategoryTable : public QWidget {
    Q_OBJECT
  public:
    explicit CCategoryTable(QWidget* parent = nullptr);

    void SetSamples(const std::vector<CEvaluatedSample>& samples);
    void ClearSelection();
    QTableWidget* Table() const { return m_pTable; }

  signals:
    // Row 0 to 5: spam categories 1 to 6; row 6: normal images.
    void categoryClicked(int row);

  private:
    QTableWidget* m_pTable = nullptr;
};
