#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "features/HistParam.h"

// Width or height of a histogram picture's block: 5 pixels for a dimension of 32 bins or
// more, else 10.
inline int BlockSize(int bins) { return bins >= 32 ? 5 : 10; }

// Accumulator bound to one histogram description: computes normalised histograms of image
// regions into its own buffer and keeps the picture that the display draws into.
class CIntegralHist {
  public:
    // Runs the description's Setup, picks the bin-index function by its dimensions and creates
    // the display picture (none for 3 dimensions).
    explicit CIntegralHist(std::unique_ptr<CHistParam> param);
    virtual ~CIntegralHist();
    CIntegralHist(const CIntegralHist&) = delete;
    CIntegralHist& operator=(const CIntegralHist&) = delete;

    // Bin index of a transformed pixel by right shifts of its channels; neither clamped nor
    // range-tested.
    int BinIndex1D(const unsigned char* pixel) const;
    int BinIndex2D(const unsigned char* pixel) const;
    int BinIndex3D(const unsigned char* pixel) const;

    std::unique_ptr<CHistParam> m_pParam;
    int (CIntegralHist::*m_pfnBinIndex)(const unsigned char*) const = nullptr;
    int m_nBinCount = 0;
    std::vector<double> m_pHist;  // last histogram, m_nBinCount values (all 0 before the first)
    cv::Mat m_pDisplay;           // CV_32FC1 picture of the last histogram; empty for 3-D
    std::vector<std::uint32_t> m_counts;  // pixel counts per bin, reused
};

// Normalised histogram of the part of rect that lies inside a 3-channel 8-bit image: each bin
// holds the fraction of counted pixels that fell into it, all 0 when none was counted. The
// image is not modified. Returns the accumulator's buffer, valid until its next computation.
const double* ComputeRegionHistogram(const cv::Rect& rect, CIntegralHist& hist,
                                     const cv::Mat& image);

// ComputeRegionHistogram over the whole image.
const double* ComputeImageHistogram(CIntegralHist& hist, const cv::Mat& image);
