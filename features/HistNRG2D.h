#pragma once
#include <cstdint>
#include <vector>

#include "features/HistParam.h"

// Colour histogram: 32 x 32 bins of the normalised red and green shares of each pixel.
class CHistNRG2D : public CHistParam {
  public:
    // Two dimensions of 32 bins over 0..255.
    void Setup() override;
    // Byte 0 of each pixel becomes its red share, byte 1 its green share (both 0..255, half up);
    // byte 2 keeps the red value. Black pixels get shares 0.
    void Transform(cv::Mat& image) override;
    // Bins the shares straight from the blue-green-red pixels.
    bool CountRegion(const cv::Mat& image, const cv::Rect& rect, std::uint32_t* counts) override;

  private:
    void CountRow(const std::uint16_t* bins, int width, int laneSize);

    // Interleaved partial counts, so that runs of equal pixels do not wait on one counter.
    static constexpr int kLanes = 4;
    std::vector<std::uint32_t> m_laneCounts;
    std::vector<std::uint16_t> m_rowBins;  // bin index of each pixel of one row
};
