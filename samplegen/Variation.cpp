/*
 * Makes altered copies of an image. MakeVariant sends the design through crop, padding, scaling,
 * shift, colour change and noise in that order. Chances and amounts come from the caller's prng,
 * so adding or moving a draw changes what follows it. The steps after the crop edit one working
 * copy in place. Reencode stands apart and draws nothing.
 */
#include "Variation.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "Prng.h"

namespace {

constexpr int kMinWidth = 200, kMinHeight = 150;

// Up to a sixth off each side, so that no two variants share a size.
cv::Mat CropEdges(const cv::Mat& image, CPrng& prng) {
    // The second limit keeps the minimum size: at 230 columns min(38, 30) gives 30, so at most 15
    // go on either side and 200 remain. An image already below the minimum gets 0 and is not
    // cropped.
    const int spareX = std::max(0, std::min(image.cols / 6, image.cols - kMinWidth));
    const int spareY = std::max(0, std::min(image.rows / 6, image.rows - kMinHeight));
    const int left = prng.Between(0, spareX / 2), right = prng.Between(0, spareX / 2);
    const int top = prng.Between(0, spareY / 2), bottom = prng.Between(0, spareY / 2);
    return image(cv::Rect(left, top, image.cols - left - right, image.rows - top - bottom)).clone();
}

// A margin of the edge's colour on some sides.
void Pad(cv::Mat& image, CPrng& prng) {
    const int x = image.cols / 10, y = image.rows / 10;
    cv::copyMakeBorder(image, image, prng.Between(0, y), prng.Between(0, y), prng.Between(0, x),
                       prng.Between(0, x), cv::BORDER_REPLICATE);
}

// Scaled by `wanted`, as far as the set's limits allow.
void Rescale(cv::Mat& image, double wanted) {
    // The tightest limit wins: 1200 by 600 with 1.0 wanted gives 0.853 from the width and becomes
    // 1024 by 512.
    double scale = std::min({wanted, 1024.0 / image.cols, 1024.0 / image.rows,
                             std::sqrt(1024.0 * 768.0 / (double(image.cols) * image.rows))});
    // Applied after the caps, so the minimum size wins where the two conflict.
    scale = std::max({scale, double(kMinWidth) / image.cols, double(kMinHeight) / image.rows});
    if (scale == 1.0) return;
    cv::resize(image, image, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
}

void Shift(cv::Mat& image, CPrng& prng) {
    const double dx = prng.Between(-5, 5), dy = prng.Between(-5, 5);
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::warpAffine(image, image, move, image.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
}

void ShiftColours(cv::Mat& image, CPrng& prng) {
    std::vector<cv::Mat> channels;
    cv::split(image, channels);
    for (cv::Mat& channel : channels)
        channel.convertTo(channel, -1, prng.Real(0.9, 1.1), prng.Between(-14, 14));
    cv::merge(channels, image);
}

void AddNoise(cv::Mat& image, CPrng& prng) {
    cv::Mat noise(image.size(), CV_16SC3);
    // Seeded from prng, so the same prng state gives the same noise.
    cv::RNG(prng.Next()).fill(noise, cv::RNG::NORMAL, 0, prng.Real(1.0, 3.0));
    cv::Mat wide;
    image.convertTo(wide, CV_16SC3);
    // Summed in signed 16 bits, since noise may be negative; the conversion back clamps to 0..255.
    wide += noise;
    wide.convertTo(image, CV_8UC3);
}

}  // namespace

cv::Mat MakeVariant(const cv::Mat& design, CPrng& prng) {
    // Both branches own their pixels, so the in-place steps below cannot write into the design.
    cv::Mat image = prng.Percent(80) ? CropEdges(design, prng) : design.clone();
    if (prng.Percent(30)) Pad(image, prng);
    // Called even with 1.0, because the size limits must hold for unscaled variants too.
    Rescale(image, prng.Percent(50) ? prng.Real(0.8, 1.2) : 1.0);
    if (prng.Percent(50)) Shift(image, prng);
    if (prng.Percent(70)) ShiftColours(image, prng);
    if (prng.Percent(50)) AddNoise(image, prng);
    return image;
}

cv::Mat Reencode(const cv::Mat& image, int quality) {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    return cv::imdecode(bytes, cv::IMREAD_COLOR);
}
