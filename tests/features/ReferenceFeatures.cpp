/*
 * Computes the colour and gradient histograms one pixel at a time. For colour, Share turns red and
 * green into parts of the pixel's sum, so that brightness drops out, and the pair picks a bin. For
 * gradients, two Sobel sums on the grey image go through Code, which yields an angle or a mark for
 * no edge. Both divide by the number of pixels counted, and a count of zero leaves the bins at
 * zero.
 */
#include "tests/features/ReferenceFeatures.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace ref {
namespace {

std::vector<double> Normalise(std::vector<double> bins, double total) {
    if (total > 0) {
        for (double& bin : bins) bin /= total;
    }
    return bins;
}

unsigned char At(const cv::Mat& grey, int row, int col) {
    row = std::clamp(row, 0, grey.rows - 1);
    col = std::clamp(col, 0, grey.cols - 1);
    return grey.at<unsigned char>(row, col);
}

}  // namespace

int Share(int value, int sum) {
    if (sum == 0) return 0;
    return static_cast<int>(std::trunc(255.0 * value / sum + 0.5));
}

int SobelX(const cv::Mat& g, int r, int c) {
    return (At(g, r - 1, c + 1) - At(g, r - 1, c - 1)) + 2 * (At(g, r, c + 1) - At(g, r, c - 1)) +
           (At(g, r + 1, c + 1) - At(g, r + 1, c - 1));
}

int SobelY(const cv::Mat& g, int r, int c) {
    return (At(g, r + 1, c - 1) + 2 * At(g, r + 1, c) + At(g, r + 1, c + 1)) -
           (At(g, r - 1, c - 1) + 2 * At(g, r - 1, c) + At(g, r - 1, c + 1));
}

int Code(int gx, int gy, int threshold) {
    const int squares = gx * gx + gy * gy;
    const int m = static_cast<int>(std::trunc(std::sqrt(static_cast<double>(squares)) + 0.5));
    if (m <= threshold) return 255;
    // With gx = 0 the quotient is infinite and atan gives +-90 degrees: trunc(90.5) makes code
    // 180, trunc(-89.5) makes code 1. When both are 0, a threshold of 0 or more has already
    // returned 255.
    const double a = std::atan(static_cast<double>(gy) / gx) * 57.29577951307855;
    return 90 + static_cast<int>(std::trunc(a + 0.5));
}

std::vector<double> ColourHistogram(const cv::Mat& bgr, const cv::Rect& rect) {
    std::vector<double> bins(1024, 0.0);
    double total = 0.0;
    for (int r = rect.y; r < rect.y + rect.height; ++r) {
        for (int c = rect.x; c < rect.x + rect.width; ++c) {
            const cv::Vec3b p = bgr.at<cv::Vec3b>(r, c);
            const int sum = p[0] + p[1] + p[2];
            const int nr = Share(p[2], sum), ng = Share(p[1], sum);
            // Shares run from 0 to 255, so each index stays within 0 to 31. Pure red gives 31 * 32
            // + 0 = 992.
            bins[(nr >> 3) * 32 + (ng >> 3)] += 1.0;
            total += 1.0;
        }
    }
    return Normalise(bins, total);
}

std::vector<double> GradientHistogram(const cv::Mat& bgr, const cv::Rect& rect, int threshold) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_RGB2GRAY);
    std::vector<double> bins(64, 0.0);
    double total = 0.0;
    for (int r = rect.y; r < rect.y + rect.height; ++r) {
        for (int c = rect.x; c < rect.x + rect.width; ++c) {
            const int bin = Code(SobelX(grey, r, c), SobelY(grey, r, c), threshold) >> 1;
            // Skipped pixels do not count in total either: 255 >> 1 is 127, and code 180 gives bin
            // 90.
            if (bin < 64) {
                bins[bin] += 1.0;
                total += 1.0;
            }
        }
    }
    return Normalise(bins, total);
}

}  // namespace ref
