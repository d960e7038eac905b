#include "features/HistParam.h"

#include <algorithm>
#include <cmath>

void CHistParam::Transform(cv::Mat& /*image*/) {}

void CHistParam::Setup() {
    if (m_nDims < 1 || m_nDims > 3) return;
    m_nBinCount = 1;
    for (int d = 0; d < m_nDims; ++d) {
        m_dBinWidth[d] =
            (m_ranges[d].nHigh - m_ranges[d].nLow + 1) / static_cast<double>(m_nBins[d]);
        // The fraction is dropped: a width of 2.828125 (log2 1.49985) shifts by 1, not 2.
        // Widths below 1 would give a negative shift; one value per bin is the finest there is.
        m_nShift[d] = std::max(0, static_cast<int>(std::log10(m_dBinWidth[d]) / std::log10(2.0)));
        m_nBits[d] = 8 - m_nShift[d];
        m_nBinCount *= m_nBins[d];
    }
}

bool CHistParam::CountRegion(const cv::Mat& /*image*/, const cv::Rect& /*rect*/,
                             std::uint32_t* /*counts*/) {
    return false;
}
