#pragma once
#include <cstdint>
#include <opencv2/core.hpp>

// Describes one histogram: quantised channels, bins, ranges, and the pixel transform that runs
// before binning. Channel values are quantised by right shifts.
class CHistParam {
  public:
    struct Range {
        int nLow = 0;
        int nHigh = 0;
    };

    virtual ~CHistParam() = default;

    // Rewrites, in place, the pixels of a 3-channel 8-bit image into the values that are binned.
    virtual void Transform(cv::Mat& image);
    // Derives bin widths, shifts, bits and the bin count from dimensions, bins and ranges.
    virtual void Setup();
    int GetBinCount() const { return m_nBinCount; }

    // Optional fast path: adds to counts[bin] (GetBinCount() entries, zeroed by the caller) one
    // per pixel of rect that Transform followed by binning would count, without touching the
    // image. Returns false when there is none; the caller then clones, transforms and bins.
    virtual bool CountRegion(const cv::Mat& image, const cv::Rect& rect, std::uint32_t* counts);

    int m_nDims = 0;
    int m_nBins[3] = {0, 0, 0};
    Range m_ranges[3] = {};
    double m_dBinWidth[3] = {0, 0, 0};
    int m_nBinCount = 0;
    int m_nShift[3] = {0, 0, 0};
    int m_nBits[3] = {0, 0, 0};
};
