/*
 * Builds a two-dimensional histogram of the red and green shares of each pixel's colour sum. Setup
 * fixes the bin layout that CountRegion needs; CountRegion turns each row into bin indices,
 * tallies them through CountRow in four separate count arrays and adds these up at the end.
 * Transform instead writes the shares into the image.
 */
#include "features/HistNRG2D.h"

#include <algorithm>
#include <cstring>

#include "features/ChromaRow.h"
#include "features/ChromaShare.h"
#include "features/CpuFeatures.h"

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
            // All three bytes are read first because byte 0, the blue one, is overwritten with the
            // red share. Byte 2 keeps its red value.
            const int blue = pixel[0], green = pixel[1], red = pixel[2];
            const int sum = blue + green + red;
            pixel[0] = static_cast<unsigned char>(ChromaShare(red, sum));
            pixel[1] = static_cast<unsigned char>(ChromaShare(green, sum));
        }
    }
}

bool CHistNRG2D::CountRegion(const cv::Mat& image, const cv::Rect& rect, std::uint32_t* counts) {
    if (m_nDims != 2 || m_nBinCount <= 0) return false;
    const ChromaBinLayout layout{m_nShift[0], m_nBits[1], m_nShift[1]};
    // Shares are at most 255, which bounds the largest index the layout can produce.
    const int laneSize = std::max(
        m_nBinCount, ((255 >> layout.shift0) << layout.bits1) + (255 >> layout.shift1) + 1);
    m_laneCounts.assign(static_cast<std::size_t>(kLanes) * laneSize, 0);
    m_rowBins.resize(static_cast<std::size_t>(rect.width));
    const SimdLevel level = CpuSimdLevel();
    for (int r = rect.y; r < rect.y + rect.height; ++r) {
        ChromaRowBins(image.ptr<unsigned char>(r) + 3 * rect.x, rect.width, layout,
                      m_rowBins.data(), level);
        CountRow(m_rowBins.data(), rect.width, laneSize);
    }
    for (int lane = 0; lane < kLanes; ++lane) {
        const std::uint32_t* laneCounts = m_laneCounts.data() + lane * laneSize;
        // Indices from m_nBinCount up are dropped here; counts is added to, not cleared.
        for (int bin = 0; bin < m_nBinCount; ++bin) counts[bin] += laneCounts[bin];
    }
    return true;
}

void CHistNRG2D::CountRow(const std::uint16_t* bins, int width, int laneSize) {
    std::uint32_t* lane0 = m_laneCounts.data();
    std::uint32_t* lane1 = lane0 + laneSize;
    std::uint32_t* lane2 = lane1 + laneSize;
    std::uint32_t* lane3 = lane2 + laneSize;
    int c = 0;
    for (; c + 16 <= width; c += 16) {
        // Flat areas give runs of one bin: count such a block at once.
        std::uint64_t words[4];
        std::memcpy(words, bins + c, sizeof words);
        // The multiplication copies the 16-bit bin into all four fields, 5 becoming
        // 0x0005000500050005, so the XORs are all zero only if the sixteen bins are equal.
        const std::uint64_t first = bins[c] * 0x0001000100010001ull;
        if (((words[0] ^ first) | (words[1] ^ first) | (words[2] ^ first) | (words[3] ^ first)) ==
            0) {
            lane0[bins[c]] += 16;
            continue;
        }
        // Neighbours often share a bin; separate lanes spare each increment waiting for the one
        // before.
        for (int k = c; k < c + 16; k += 4) {
            ++lane0[bins[k]];
            ++lane1[bins[k + 1]];
            ++lane2[bins[k + 2]];
            ++lane3[bins[k + 3]];
        }
    }
    for (; c < width; ++c) ++lane0[bins[c]];
}
