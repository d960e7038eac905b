#pragma once
#include <string>

#include <opencv2/core.hpp>

#include "features/IntegralHist.h"

namespace zv {
class CWriteFailures;
class CWorkFolder;
}

// Where histogram pictures are shown; the window itself belongs to the front end.
class IHistogramWindow {
  public:
    virtual ~IHistogramWindow() = default;
    // Shows the picture (CV_32FC1, 0 black to 1 white) in the window of that title.
    virtual void ShowImage(const std::string& title, const cv::Mat& picture) = 0;
};

// Draws the accumulator's last histogram into its display picture (1-D: a white bar per bin on
// black, the fullest bin 100 rows high; 2-D: one block per bin, brightness relative to the
// fullest, which is white; an all-zero histogram gives a black picture), writes the debug file
// with DumpHistogram, then shows the picture if a window is given.
void ShowHistogram(CIntegralHist& hist, const std::string& title, IHistogramWindow* window,
                   zv::CWriteFailures* failures = nullptr,
                   const zv::CWorkFolder* folder = nullptr);

// Writes "<title>_HistDebug.txt" in the work folder: the values in brackets (2-D: one
// line per first-dimension bin) and their sum. A file that cannot be opened is skipped; a
// failed write is recorded in `failures` when given.
void DumpHistogram(const double* values, const CIntegralHist& hist, const std::string& title,
                   zv::CWriteFailures* failures = nullptr,
                   const zv::CWorkFolder* folder = nullptr);
