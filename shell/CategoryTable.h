#pragma once
#include <QWidget>
#include <vector>

#include "report/EvaluationRecord.h"
#include "sampleset/CategoryNames.h"

class QTableWidget;

// "category 3", or "3 stocks" when the folder names it.
QString CategoryHeading(const CategoryNames& names, int category);

// The detection rate of each spam category and the false-block rate of normal images; a click
// on a category's row asks for its misclassified samples.
class CCategoryTable : public QWidget {
    Q_OBJECT
  public:
    explicit CCategoryTable(QWidget* parent = nullptr);

    void SetSamples(const std::vector<CEvaluatedSample>& samples);
    // The rows' headings: the categories' names where the folder has them.
    void SetNames(const CategoryNames& names);
    void ClearSelection();
    QTableWidget* Table() const { return m_pTable; }

  signals:
    // Row 0 to 5: spam categories 1 to 6; row 6: normal images.
    void categoryClicked(int row);

  private:
    QTableWidget* m_pTable = nullptr;
};
