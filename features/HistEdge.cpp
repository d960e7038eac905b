#include "features/HistEdge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "features/CpuFeatures.h"
#include "features/EdgeCode.h"
#include "features/EdgeRow.h"

CHistEdge::CHistEdge(int magThreshold) : m_nMagThreshold(magThreshold) {}

void CHistEdge::Setup() {
    m_nDims = 1;
    m_nBins[0] = 64;
    m_ranges[0] = {0, 180};
    CHistParam::Setup();
}

void CHistEdge::ToGrey(const cv::Mat& image) {
    // RGB2GRAY on blue-green-red pixels: the red weight falls on the blue byte. The feature has
    // always been computed this way, and the trained models expect it.
    cv::cvtColor(image, m_pGray, cv::COLOR_RGB2GRAY);
}

void CHistEdge::Transform(cv::Mat& image) {
    if (image.type() != CV_8UC3 || image.empty()) return;
    ToGrey(image);
    // cv::Sobel's default border reflects; the feature replicates the edge pixels.
    cv::Sobel(m_pGray, m_pDx, CV_16S, 1, 0, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
    cv::Sobel(m_pGray, m_pDy, CV_16S, 0, 1, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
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
    // The derivatives come from the grey image row by row, fused with the edge test.
    ToGrey(image);
    // Sobel of 8-bit grey stays within +-1020, so the squares fit 32 bits; the limit is clamped
    // so that a huge threshold simply finds no edge.
    const long long limit = CEdgeMagnitudeTest(m_nMagThreshold).SquareLimit();
    const int squareLimit = static_cast<int>(std::min<long long>(limit, 0x7fffffff));
    m_rowCodes.resize(static_cast<std::size_t>(rect.width));
    m_codeCounts.assign(kLanes * kCodes, 0);
    const SimdLevel level = CpuSimdLevel();
    const int last = m_pGray.rows - 1;
    for (int r = rect.y; r < rect.y + rect.height; ++r) {
        const SobelRows rows{m_pGray.ptr<unsigned char>(std::max(r - 1, 0)),
                             m_pGray.ptr<unsigned char>(r),
                             m_pGray.ptr<unsigned char>(std::min(r + 1, last)), m_pGray.cols};
        if (SobelRowCodes(rows, rect.x, rect.width, squareLimit, m_rowCodes.data(), level) > 0)
            CountCodes(m_rowCodes.data(), rect.width);
    }
    // Codes to bins: bin = code >> shift, and only bins below the bin count are counted.
    for (int code = 0; code < kCodes; ++code) {
        const int bin = code >> m_nShift[0];
        if (code == kNotEdgeCode || bin >= m_nBinCount) continue;
        for (int lane = 0; lane < kLanes; ++lane) counts[bin] += m_codeCounts[lane * kCodes + code];
    }
    return true;
}

void CHistEdge::CountCodes(const unsigned char* codes, int width) {
    std::uint32_t* lanes = m_codeCounts.data();
    constexpr std::uint64_t kAllNotEdges = ~std::uint64_t{0};
    static_assert(kNotEdgeCode == 0xff, "blocks of non-edges are skipped as all-ones words");
    int c = 0;
    for (; c + 8 <= width; c += 8) {
        std::uint64_t block;
        std::memcpy(&block, codes + c, sizeof block);
        if (block == kAllNotEdges) continue;
        for (int k = 0; k < 8; ++k) ++lanes[(k & (kLanes - 1)) * kCodes + codes[c + k]];
    }
    for (; c < width; ++c) ++lanes[codes[c]];
}
