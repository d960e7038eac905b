#pragma once
#include "features/HistogramDisplay.h"

// Shows histogram pictures in OpenCV's own image windows, one per title; a later picture with
// the same title replaces the earlier one in the same window.
class CHighGuiHistogramWindow : public IHistogramWindow {
  public:
    void ShowImage(const std::string& title, const cv::Mat& picture) override;
};
