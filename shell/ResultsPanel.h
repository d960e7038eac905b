#pragma once
#include <QWidget>
#include <vector>

#include "report/EvaluationRecord.h"
#include "report/HtmlReport.h"
#include "report/ScoreKind.h"
#include "sampleset/CategoryNames.h"

class CCategoryTable;
class CConfusionMatrices;
class CEvaluationChart;
class CThumbnailStrip;
class QLabel;
class QListWidget;
class QScrollArea;
class QTableWidget;
namespace QtCharts {
class QChart;
}

Q_DECLARE_METATYPE(std::vector<int>)

// The Results dock's Evaluation page: the last Test All Samples or Cross Validation as
// confusion matrices overall and per feature, spam category and normal false-block rates, the
// ROC curves with the rule's point, and a strip of the misclassified images.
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
    QTableWidget* CategoryTable() const;
    QListWidget* Thumbnails() const;
    CConfusionMatrices* Matrices() const { return m_pMatrices; }
    QLabel* Summary() const;
    QLabel* Legend() const;
    QtCharts::QChart* Chart() const;

  signals:
    // The samples of a clicked matrix cell or category, in evaluation order, and what they are
    // ("Missed spam, Cross Validation").
    void samplesRequested(std::vector<int> samples, QString caption);
    // A thumbnail was clicked: open that sample's image, or that file of a tested folder.
    void sampleActivated(int sample);
    void fileActivated(QString path);

  private:
    QString EvaluationName() const;
    void OnMatrixClicked(ScoreKind kind, int row, int column);
    void OnCategoryClicked(int row);

    // A tested folder's images are no samples of the set: a clicked cell or category shows
    // them as thumbnails under `caption`.
    void ShowFolderImages(const std::vector<int>& positions, const QString& caption);
    // The record's samples numbered by their place in it, for the report's cell functions.
    std::vector<CEvaluatedSample> NumberedSamples() const;

    CEvaluationRecord m_record;
    ImageSource m_images;
    QLabel* m_pThumbnailCaption = nullptr;
    QScrollArea* m_pScroll = nullptr;
    QLabel* m_pSummary = nullptr;
    CConfusionMatrices* m_pMatrices = nullptr;
    CCategoryTable* m_pCategories = nullptr;
    CategoryNames m_categoryNames;  // of the folder the evaluated images came from
    CEvaluationChart* m_pChart = nullptr;
    QLabel* m_pLegend = nullptr;  // the chart's, under it
    CThumbnailStrip* m_pThumbnails = nullptr;
};
