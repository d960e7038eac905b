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
    cv::Mat m_pDx;           // 16-bit horizontal derivative, then orientation codes
    cv::Mat m_pDy;           // 16-bit vertical derivative, then magnitudes
    cv::Mat m_pMagnitude;    // 8-bit saturated magnitudes
    cv::Mat m_pOrientation;  // 8-bit orientation codes
    int m_nMagThreshold;

private:
    // Grey conversion and both derivatives of the whole image into the work images.
    void Derivatives(const cv::Mat& image);
    void CountRow(const short* dx, const short* dy, int width, int squareLimit,
                  std::uint32_t* counts);

    std::vector<unsigned char> m_edgeFlags;  // one row of edge marks
};
