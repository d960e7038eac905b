#pragma once
#include <QListWidget>
#include <vector>

#include "report/EvaluationRecord.h"
#include "report/HtmlReport.h"

// One row of thumbnails of the misclassified images, each over its file name and what went
// wrong; a click asks to open that sample's image.
class CThumbnailStrip : public QListWidget {
    Q_OBJECT
  public:
    explicit CThumbnailStrip(QWidget* parent = nullptr);

    // Thumbnails come from the image source; of the misclassified samples only, unless
    // `bAll`.
    void SetSamples(const std::vector<CEvaluatedSample>& samples, const ImageSource& images,
                    bool bAll = false);

  signals:
    void sampleActivated(int sample);
    // An image that is no sample of the set (of a tested folder) was clicked.
    void fileActivated(QString path);

  private:
    QString Caption(const CEvaluatedSample& s) const;
};
