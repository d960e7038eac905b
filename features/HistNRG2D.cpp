#include "features/HistNRG2D.h"

#include <algorithm>

#include "features/ChromaShare.h"

void CHistNRG2D::Setup() {
    m_nDims = 2;
    for (int d = 0; d < 2; ++d) {
        m_nBins[d] = 32;
        m_ranges[d] = {0, 255};
    }
    CHistParam::Setup();
}

void CHistNRG2D::Transform(cv::Mat& image) {
    if (image.type() != CV_8UC3) return;
    for (int r = 0; r < image.rows; ++r) {
        unsigned char* pixel = image.ptr<unsigned char>(r);
        for (int c = 0; c < image.cols; ++c, pixel += 3) {
            const int blue = pixel[0], green = pixel[1], red = pixel[2];
            const int sum = blue + green + red;
            pixel[0] = static_cast<unsigned char>(ChromaShare(red, sum));
            pixel[1] = static_cast<unsigned char>(ChromaShare(green, sum));
        }
    }
}

bool CHistNRG2D::CountRegion(const cv::Mat& image, const cv::Rect& rect, std::uint32_t* counts) {
    if (m_nDims != 2 || m_nBinCount <= 0) return false;
    const CChromaShareTable& shares = CChromaShareTable::Instance();
    const int shift0 = m_nShift[0], shift1 = m_nShift[1], bits1 = m_nBits[1];
    const int binCount = m_nBinCount;
    // Shares are at most 255, so the largest index needs 256 entries per lane at most.
    const int laneSize = std::max(binCount, ((255 >> shift0) << bits1) + (255 >> shift1) + 1);
    m_laneCounts.assign(static_cast<std::size_t>(kLanes) * laneSize, 0);
    std::uint32_t* lanes = m_laneCounts.data();

    for (int r = rect.y; r < rect.y + rect.height; ++r) {
        const unsigned char* pixel = image.ptr<unsigned char>(r) + 3 * rect.x;
        for (int c = 0; c < rect.width; ++c, pixel += 3) {
            const int green = pixel[1], red = pixel[2];
            const int sum = pixel[0] + green + red;
            const int bin = ((shares.Share(red, sum) >> shift0) << bits1) +
                            (shares.Share(green, sum) >> shift1);
            ++lanes[(c & (kLanes - 1)) * laneSize + bin];
        }
    }
    for (int lane = 0; lane < kLanes; ++lane) {
        const std::uint32_t* laneCounts = lanes + lane * laneSize;
        for (int bin = 0; bin < binCount; ++bin) counts[bin] += laneCounts[bin];
    }
    return true;
}
