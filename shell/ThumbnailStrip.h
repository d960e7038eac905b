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

    // Thumbnails come from the image source.
    void SetSamples(const std::vector<CEvaluatedSample>& samples, const ImageSource& images);

  signals:
    void sampleActivated(int sample);

  private:
    QString Caption(const CEvaluatedSample& s) const;
};
