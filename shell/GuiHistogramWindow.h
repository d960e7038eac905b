#pragma once
#include "HighGuiHistogramWindow.h"

class QObject;

// Histogram pictures shown in OpenCV windows from whatever thread a command runs on: the
// windows themselves are only touched on the GUI thread.
class CGuiHistogramWindow : public IHistogramWindow {
  public:
    explicit CGuiHistogramWindow(QObject* guiContext) : m_pContext(guiContext) {}
    void ShowImage(const std::string& title, const cv::Mat& picture) override;

  private:
    QObject* m_pContext;
    CHighGuiHistogramWindow m_window;
};
