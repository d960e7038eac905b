#include "features/HistEdge.h"

#include <algorithm>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "features/EdgeCode.h"

CHistEdge::CHistEdge(int magThreshold) : m_nMagThreshold(magThreshold) {}

void CHistEdge::Setup() {
    m_nDims = 1;
    m_nBins[0] = 64;
    m_ranges[0] = {0, 180};
    CHistParam::Setup();
}

void CHistEdge::Derivatives(const cv::Mat& image) {
    // RGB2GRAY on blue-green-red pixels: the red weight falls on the blue byte. The feature has
    // always been computed this way, and the trained models expect it.
    cv::cvtColor(image, m_pGray, cv::COLOR_RGB2GRAY);
    cv::Sobel(m_pGray, m_pDx, CV_16S, 1, 0, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
    cv::Sobel(m_pGray, m_pDy, CV_16S, 0, 1, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
}

void CHistEdge::Transform(cv::Mat& image) {
    if (image.type() != CV_8UC3 || image.empty()) return;
    Derivatives(image);
    for (int r = 0; r < image.rows; ++r) {
        short* dx = m_pDx.ptr<short>(r);
        short* dy = m_pDy.ptr<short>(r);
        for (int c = 0; c < image.cols; ++c) {
            const int gx = dx[c], gy = dy[c];
            const int code = EdgeOrientationCode(gx, gy, m_nMagThreshold);
            if (code == kNotEdgeCode) {
                dx[c] = dy[c] = kNotEdgeCode;
            } else {
                dx[c] = static_cast<short>(code);
                // m = trunc(sqrt(gx^2 + gy^2) + 0.5); the later conversion saturates it at 255.
                dy[c] = static_cast<short>(std::sqrt(static_cast<double>(gx * gx + gy * gy)) + 0.5);
            }
        }
    }
    cv::convertScaleAbs(m_pDx, m_pOrientation, 1.0, 0.0);
    cv::convertScaleAbs(m_pDy, m_pMagnitude, 1.0, 0.0);
    const cv::Mat planes[] = {m_pOrientation, m_pMagnitude, m_pGray};
    cv::merge(planes, 3, image);
}

bool CHistEdge::CountRegion(const cv::Mat& image, const cv::Rect& rect, std::uint32_t* counts) {
    if (m_nDims != 1 || m_nBinCount <= 0) return false;
    if (rect.area() <= 0) return true;
    Derivatives(image);
    m_edgeFlags.resize(static_cast<std::size_t>(rect.width) + 8);
    // Sobel of 8-bit grey stays within +-1020, so the squares fit 32 bits; the limit is clamped
    // so that a huge threshold simply finds no edge.
    const long long limit = CEdgeMagnitudeTest(m_nMagThreshold).SquareLimit();
    const int squareLimit = static_cast<int>(std::min<long long>(limit, 0x7fffffff));
    for (int r = rect.y; r < rect.y + rect.height; ++r) {
        CountRow(m_pDx.ptr<short>(r) + rect.x, m_pDy.ptr<short>(r) + rect.x, rect.width,
                 squareLimit, counts);
    }
    return true;
}

void CHistEdge::CountRow(const short* dx, const short* dy, int width, int squareLimit,
                         std::uint32_t* counts) {
    unsigned char* flags = m_edgeFlags.data();
    // A plain loop over the row that the compiler vectorises; edges are the minority.
    for (int c = 0; c < width; ++c) flags[c] = (dx[c] * dx[c] + dy[c] * dy[c]) > squareLimit;
    std::memset(flags + width, 0, 8);

    const CEdgeOrientationTable& table = CEdgeOrientationTable::Instance();
    const int shift = m_nShift[0], binCount = m_nBinCount;
    for (int c = 0; c < width; c += 8) {
        std::uint64_t block;
        std::memcpy(&block, flags + c, sizeof block);
        if (block == 0) continue;
        for (int k = c; k < c + 8 && k < width; ++k) {
            if (!flags[k]) continue;
            const int bin = table.Code(dx[k], dy[k]) >> shift;
            if (bin < binCount) ++counts[bin];
        }
    }
}
