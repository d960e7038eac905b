#pragma once
#include <QWidget>
#include <array>
#include <vector>

#include "report/EvaluationRecord.h"
#include "report/HtmlReport.h"
#include "report/ScoreKind.h"

class QLabel;
class QListWidget;
class QScrollArea;
class QTableWidget;
namespace QtCharts {
class QChart;
}

Q_DECLARE_METATYPE(std::vector<int>)

// The results of the last Test All Samples or Cross Validation: confusion matrices overall and
// per feature, spam category and normal false-block rates, the ROC curves with the rule's
// point, and a strip of the misclassified images. Shown in a dock of the main frame.
class CResultsPanel : public QWidget {
    Q_OBJECT
  public:
    explicit CResultsPanel(QWidget* parent = nullptr);

    // Shows the record; thumbnails come from the image source.
    void SetEvaluation(const CEvaluationRecord& record,
                       const ImageSource& images = LoadSampleImage);

    // The height that shows every part without scrolling.
    int FittingHeight() const;

    // The parts, for the tests.
    QTableWidget* MatrixTable(ScoreKind kind) const;
    QTableWidget* CategoryTable() const { return m_pCategories; }
    QListWidget* Thumbnails() const { return m_pThumbnails; }
    QtCharts::QChart* Chart() const { return m_pChart; }

  signals:
    // The samples of a clicked matrix cell or category, in evaluation order, and what they are
    // ("Missed spam, Cross Validation").
    void samplesRequested(std::vector<int> samples, QString caption);
    // A thumbnail was clicked: open that sample's image.
    void sampleActivated(int sample);

  private:
    QWidget* MakeMatrices();
    QWidget* MakeCategories();
    QWidget* MakeChart();
    QWidget* MakeThumbnails();
    void FillMatrix(ScoreKind kind);
    void FillCategories();
    void FillChart();
    void PlaceLegend();
    void FillThumbnails(const ImageSource& images);
    QString ThumbnailCaption(const CEvaluatedSample& s) const;
    QString EvaluationName() const;
    void OnMatrixClicked(ScoreKind kind, int row, int column);
    void OnCategoryClicked(int row);

    CEvaluationRecord m_record;
    QScrollArea* m_pScroll = nullptr;
    QLabel* m_pSummary = nullptr;
    std::array<QTableWidget*, 3> m_matrices{};
    std::array<QLabel*, 3> m_matrixRates{};
    QTableWidget* m_pCategories = nullptr;
    QtCharts::QChart* m_pChart = nullptr;
    QListWidget* m_pThumbnails = nullptr;
};
