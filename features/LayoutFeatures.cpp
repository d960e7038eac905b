/*
 * Describes an image and its file by ten numbers that only their position in the vector tells
 * apart. The first five come from the sizes alone, the next three from a coarse colour histogram
 * at full resolution, and the last two from a shrunken grey copy. An empty image or one of another
 * type yields ten zeros.
 */
#include "features/LayoutFeatures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <opencv2/imgproc.hpp>

#include "platform/ImageFit.h"

namespace {

constexpr int kColourBins = 512;  // 3 bits of each channel
// Edges are counted on a copy at most this wide or high: the share hardly changes, the cost does.
constexpr int kEdgeSide = 320;
constexpr double kStrongEdge = 100.0;
constexpr double kCoveredShare = 0.9;

// The index packs the top 3 bits of each channel: (200, 100, 50) gives 6 * 64 + 3 * 8 + 1 = 409.
// The image must not be empty, as the counts are divided by its pixel total.
std::array<double, kColourBins> ColourShares(const cv::Mat& bgr) {
    std::array<double, kColourBins> counts{};
    for (int y = 0; y < bgr.rows; ++y) {
        const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < bgr.cols; ++x)
            ++counts[((row[x][0] >> 5) << 6) | ((row[x][1] >> 5) << 3) | (row[x][2] >> 5)];
    }
    const double total = static_cast<double>(bgr.total());
    for (double& c : counts) c /= total;
    return counts;
}

}  // namespace

std::vector<double> ComputeLayoutFeatures(const cv::Mat& bgr, std::int64_t fileSize) {
    std::vector<double> values(kLayoutDim, 0.0);
    if (bgr.empty() || bgr.type() != CV_8UC3) return values;
    const double width = bgr.cols, height = bgr.rows;
    // A negative file size counts as 0 bytes, which keeps the logarithm below defined.
    const double bytes = static_cast<double>(std::max<std::int64_t>(fileSize, 0));
    values[0] = std::log10(1.0 + bytes);
    values[1] = std::log10(width);
    values[2] = std::log10(height);
    values[3] = width / height;
    values[4] = bytes / (width * height);

    std::array<double, kColourBins> shares = ColourShares(bgr);
    values[5] = static_cast<double>(std::count_if(shares.begin(), shares.end(),
                                                  [](double s) { return s > 0.0; })) /
                kColourBins;
    // Sorting gives up which colour a share belongs to; from here on only the rank matters.
    std::sort(shares.begin(), shares.end(), std::greater<>());
    values[6] = shares[0];
    // Shares of 0.5, 0.3 and 0.15 reach 0.8 after two colours and 0.95 after three, so needed is 3
    // and the value 3 / 512.
    double covered = 0.0;
    int needed = 0;
    while (needed < kColourBins && covered < kCoveredShare) covered += shares[needed++];
    values[7] = static_cast<double>(needed) / kColourBins;

    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    // A side of a very thin image would round to 0 pixels: the shrink keeps it at one.
    grey = zv::ShrinkToFit(grey, kEdgeSide);
    // Derivatives can be negative or exceed 255, so they are kept as floats.
    cv::Mat dx, dy, magnitude;
    cv::Sobel(grey, dx, CV_32F, 1, 0);
    cv::Sobel(grey, dy, CV_32F, 0, 1);
    cv::magnitude(dx, dy, magnitude);
    // The default 3x3 Sobel kernel multiplies a straight vertical or horizontal step by 4: a step
    // of 25 grey levels gives exactly 100 and is not counted, 26 is.
    values[8] = static_cast<double>(cv::countNonZero(magnitude > kStrongEdge)) /
                static_cast<double>(magnitude.total());
    cv::Scalar mean, deviation;
    cv::meanStdDev(grey, mean, deviation);
    // The deviation of 8-bit values is at most 127.5, so this stays below 1.
    values[9] = deviation[0] / 128.0;
    return values;
}
