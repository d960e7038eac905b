#pragma once
#include <cstdint>
#include <vector>

#include "features/HistParam.h"

// Gradient histogram: 64 bins of the orientation codes of strong 3 x 3 Sobel edges.
class CHistEdge : public CHistParam {
  public:
    explicit CHistEdge(int magThreshold = 50);

    // One dimension of 64 bins over 0..180 (shift 1, so bin k holds codes 2k and 2k + 1).
    void Setup() override;
    // Byte 0 of each pixel becomes its orientation code (1..180, 255 for a non-edge), byte 1 its
    // gradient magnitude saturated at 255 (255 for a non-edge), byte 2 its grey value.
    void Transform(cv::Mat& image) override;
    // Bins the orientation codes without rewriting the image.
    bool CountRegion(const cv::Mat& image, const cv::Rect& rect, std::uint32_t* counts) override;

    // Work images, kept at the size of the last image and reused while the size holds.
    cv::Mat m_pGray;         // 8-bit grey
    cv::Mat m_pDx;           // 16-bit horizontal derivative, then orientation codes (Transform)
    cv::Mat m_pDy;           // 16-bit vertical derivative, then magnitudes (Transform)
    cv::Mat m_pMagnitude;    // 8-bit saturated magnitudes
    cv::Mat m_pOrientation;  // 8-bit orientation codes
    int m_nMagThreshold;

  private:
    // Grey version of the whole image into m_pGray.
    void ToGrey(const cv::Mat& image);
    void CountCodes(const unsigned char* codes, int width);

    static constexpr int kCodes = 256;
    static constexpr int kLanes = 4;
    std::vector<unsigned char> m_rowCodes;    // orientation codes of one row
    std::vector<std::uint32_t> m_codeCounts;  // kLanes interleaved counts per code
};
