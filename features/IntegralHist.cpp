/*
 * Turns a region of an image into the share of its pixels in each bin. The constructor sizes the
 * buffers and picks the index function. A computation clears both buffers, clips the rectangle and
 * offers the region to the description's CountRegion. When that returns false, a pass over
 * transformed pixels does the counting, and the counts are then divided by their sum. The buffers
 * belong to the accumulator and are overwritten by the next computation, so a caller copies a
 * result it wants to keep and threads must not share one accumulator.
 */
#include "features/IntegralHist.h"

#include <algorithm>

namespace {

// Clone, transform and bin through the accumulator's bin-index function.
void CountTransformed(const cv::Rect& rect, CIntegralHist& hist, const cv::Mat& image) {
    cv::Mat work = image.clone();
    // Transform works on the clone, which keeps the caller's image unchanged. The whole image is
    // transformed, not just the region, so the coordinates of rect still hold in work.
    hist.m_pParam->Transform(work);
    // The function pointer stays null for a description without 1, 2 or 3 dimensions. Returning
    // here adds nothing to the counts.
    if (hist.m_pfnBinIndex == nullptr || work.type() != CV_8UC3 || work.size() != image.size())
        return;
    const int binCount = hist.m_nBinCount;
    for (int r = rect.y; r < rect.y + rect.height; ++r) {
        const unsigned char* pixel = work.ptr<unsigned char>(r) + 3 * rect.x;
        for (int c = 0; c < rect.width; ++c, pixel += 3) {
            const int bin = (hist.*hist.m_pfnBinIndex)(pixel);
            // An index outside the buffer is dropped. The divisor is the sum of the counts, so the
            // remaining shares still add up to 1.
            if (bin >= 0 && bin < binCount) ++hist.m_counts[bin];
        }
    }
}

}  // namespace

CIntegralHist::CIntegralHist(std::unique_ptr<CHistParam> param) : m_pParam(std::move(param)) {
    if (!m_pParam) return;
    // Setup has to run before the bin count, bin sizes and dimensions are read below.
    m_pParam->Setup();
    // A negative count would become a huge size in assign; 0 makes later computations return
    // early.
    m_nBinCount = std::max(0, m_pParam->GetBinCount());
    m_pHist.assign(m_nBinCount, 0.0);
    m_counts.assign(m_nBinCount, 0);
    const int* bins = m_pParam->m_nBins;
    switch (m_pParam->m_nDims) {
        case 1:
            m_pfnBinIndex = &CIntegralHist::BinIndex1D;
            m_pDisplay = cv::Mat::zeros(100, 5 * bins[0], CV_32FC1);
            break;
        case 2:
            m_pfnBinIndex = &CIntegralHist::BinIndex2D;
            // For 32 by 16 bins the picture is 16 * 10 = 160 rows by 32 * 5 = 160 columns.
            m_pDisplay = cv::Mat::zeros(bins[1] * BlockSize(bins[1]), bins[0] * BlockSize(bins[0]),
                                        CV_32FC1);
            break;
        case 3:
            m_pfnBinIndex = &CIntegralHist::BinIndex3D;
            break;
        default:
            break;
    }
}

CIntegralHist::~CIntegralHist() = default;

int CIntegralHist::BinIndex1D(const unsigned char* pixel) const {
    return pixel[0] >> m_pParam->m_nShift[0];
}

int CIntegralHist::BinIndex2D(const unsigned char* pixel) const {
    const CHistParam& p = *m_pParam;
    // With shifts of 4 and 4 bits for the second channel, (200, 100) gives (12 << 4) + 6 = 198.
    return ((pixel[0] >> p.m_nShift[0]) << p.m_nBits[1]) + (pixel[1] >> p.m_nShift[1]);
}

int CIntegralHist::BinIndex3D(const unsigned char* pixel) const {
    const CHistParam& p = *m_pParam;
    // With shifts of 5 and 3 bits a channel, (255, 128, 40) gives 448 + 32 + 1 = 481.
    return ((pixel[0] >> p.m_nShift[0]) << (p.m_nBits[1] + p.m_nBits[2])) +
           ((pixel[1] >> p.m_nShift[1]) << p.m_nBits[2]) + (pixel[2] >> p.m_nShift[2]);
}

const double* ComputeRegionHistogram(const cv::Rect& rect, CIntegralHist& hist,
                                     const cv::Mat& image) {
    std::fill(hist.m_pHist.begin(), hist.m_pHist.end(), 0.0);
    std::fill(hist.m_counts.begin(), hist.m_counts.end(), 0u);
    // Only the part of the rectangle inside the image is binned.
    const cv::Rect region = rect & cv::Rect(0, 0, image.cols, image.rows);
    if (!hist.m_pParam || hist.m_nBinCount == 0 || image.type() != CV_8UC3 || region.area() <= 0)
        return hist.m_pHist.data();

    // The fallback adds to the same counts, so CountRegion must leave them untouched when it
    // returns false.
    if (!hist.m_pParam->CountRegion(image, region, hist.m_counts.data()))
        CountTransformed(region, hist, image);

    // Counts are exact in double, so this equals adding 1.0 per pixel and dividing by the total.
    double total = 0.0;
    for (const std::uint32_t count : hist.m_counts) total += count;
    if (total > 0) {
        for (int bin = 0; bin < hist.m_nBinCount; ++bin)
            hist.m_pHist[bin] = hist.m_counts[bin] / total;
    }
    return hist.m_pHist.data();
}

const double* ComputeImageHistogram(CIntegralHist& hist, const cv::Mat& image) {
    return ComputeRegionHistogram(cv::Rect(0, 0, image.cols, image.rows), hist, image);
}
