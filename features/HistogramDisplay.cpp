/*
 * Scales a histogram to its largest value, draws it into a picture and writes its values as text.
 * ShowHistogram picks the bar or block drawer by the number of dimensions, then calls
 * DumpHistogram and hands the picture to the window last. The drawers fill the picture the
 * accumulator already holds and do not allocate one, so an empty picture skips drawing and showing
 * while the text is still written.
 */
#include "features/HistogramDisplay.h"

#include <algorithm>
#include <cstdio>

#include "platform/WorkFolder.h"
#include "platform/WriteFailures.h"

namespace {

double LargestValue(const CIntegralHist& hist) {
    // Starting at 0 makes an empty or all-zero histogram return 0, which both drawers test before
    // they divide by it.
    double largest = 0.0;
    for (const double value : hist.m_pHist) largest = std::max(largest, value);
    return largest;
}

// One bar of 5 columns per bin, rising from the bottom row: h = trunc(100 * value / max).
void DrawBars(CIntegralHist& hist, double largest) {
    cv::Mat& picture = hist.m_pDisplay;
    picture.setTo(0.0f);
    if (largest <= 0.0) return;
    const int bins = hist.m_pParam->m_nBins[0];
    const int height = picture.rows;
    for (int bin = 0; bin < bins && bin < hist.m_nBinCount; ++bin) {
        // A value of 3 with a maximum of 8 gives 37.5, cut to 37 rows. The clamp keeps the first
        // row from going negative in a picture of fewer than 100 rows.
        const int bar =
            std::clamp(static_cast<int>(100.0 * hist.m_pHist[bin] / largest), 0, height);
        for (int row = height - bar; row < height; ++row) {
            float* line = picture.ptr<float>(row);
            for (int x = 5 * bin; x < 5 * bin + 5 && x < picture.cols; ++x) line[x] = 1.0f;
        }
    }
}

// One block per bin: first dimension left to right, second top to bottom, value / max.
void DrawBlocks(CIntegralHist& hist, double largest) {
    cv::Mat& picture = hist.m_pDisplay;
    picture.setTo(0.0f);
    if (largest <= 0.0) return;
    const int bins0 = hist.m_pParam->m_nBins[0], bins1 = hist.m_pParam->m_nBins[1];
    const int width = BlockSize(bins0), height = BlockSize(bins1);
    for (int i = 0; i < bins0; ++i) {
        // The second dimension runs fastest: with 32 bins each, bin (2, 3) sits at index 67.
        for (int j = 0; j < bins1 && i * bins1 + j < hist.m_nBinCount; ++j) {
            const float value = static_cast<float>(hist.m_pHist[i * bins1 + j] / largest);
            // OpenCV throws on a rectangle that leaves the picture, so the picture must have room
            // for the whole grid of blocks.
            picture(cv::Rect(i * width, j * height, width, height)).setTo(value);
        }
    }
}

}  // namespace

void ShowHistogram(CIntegralHist& hist, const std::string& title, IHistogramWindow* window,
                   zv::CWriteFailures* failures, const zv::CWorkFolder* folder) {
    if (!hist.m_pParam) return;
    const double largest = LargestValue(hist);
    if (!hist.m_pDisplay.empty()) {
        if (hist.m_pParam->m_nDims == 1) DrawBars(hist, largest);
        if (hist.m_pParam->m_nDims == 2) DrawBlocks(hist, largest);
    }
    DumpHistogram(hist.m_pHist.data(), hist, title, failures, folder);
    if (window != nullptr && !hist.m_pDisplay.empty()) window->ShowImage(title, hist.m_pDisplay);
}

void DumpHistogram(const double* values, const CIntegralHist& hist, const std::string& title,
                   zv::CWriteFailures* failures, const zv::CWorkFolder* folder) {
    if (values == nullptr || !hist.m_pParam) return;
    const std::string name = zv::WorkFile(folder, title + "_HistDebug.txt");
    std::FILE* file = zv::OpenTextFile(name, "w+", failures);
    if (file == nullptr) return;
    double sum = 0.0;
    std::fputs("[", file);
    if (hist.m_pParam->m_nDims == 2) {
        const int bins0 = hist.m_pParam->m_nBins[0], bins1 = hist.m_pParam->m_nBins[1];
        for (int i = 0; i < bins0; ++i) {
            for (int j = 0; j < bins1; ++j) {
                // No bound is checked here: `values` must hold bins0 * bins1 entries.
                const double value = values[i * bins1 + j];
                sum += value;
                std::fprintf(file, j + 1 < bins1 ? "%6.5lf," : "%6.5lf;\n", value);
            }
        }
    } else {
        for (int bin = 0; bin < hist.m_nBinCount; ++bin) {
            sum += values[bin];
            std::fprintf(file, "%6.5lf,", values[bin]);
        }
    }
    std::fputs("]", file);
    std::fprintf(file, "\nsum=%lf\n", sum);
    zv::CloseTextFile(file, name, failures);
}
