#include "Obfuscation.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "Prng.h"

// The share is of all pixels: 640 x 480 at 0.01 gives 3072 dots. A pixel can be hit twice, so
// slightly fewer may change. An empty image gives a count of 0 and is left alone.
void AddSpeckle(cv::Mat& image, CPrng& prng, double share) {
    const int count = static_cast<int>(image.total() * share);
    for (int i = 0; i < count; ++i) {
        auto& pixel = image.at<cv::Vec3b>(prng.Below(image.rows), prng.Below(image.cols));
        if (prng.Percent(50)) {
            const uchar grey = static_cast<uchar>(prng.Below(256));
            pixel = cv::Vec3b(grey, grey, grey);
        } else {
            pixel =
                cv::Vec3b(static_cast<uchar>(prng.Below(256)), static_cast<uchar>(prng.Below(256)),
                          static_cast<uchar>(prng.Below(256)));
        }
    }
}

void AddRandomLines(cv::Mat& image, CPrng& prng, int count) {
    for (int i = 0; i < count; ++i) {
        const cv::Point a(prng.Below(image.cols), prng.Below(image.rows));
        const cv::Point b(prng.Below(image.cols), prng.Below(image.rows));
        const cv::Scalar colour(prng.Below(256), prng.Below(256), prng.Below(256));
        cv::line(image, a, b, colour, prng.Between(1, 2),
                 prng.Percent(50) ? cv::LINE_AA : cv::LINE_8);
    }
}

void RotateSlightly(cv::Mat& image, CPrng& prng, double maxDegrees) {
    const double angle = prng.Real(-maxDegrees, maxDegrees);
    const cv::Point2f centre(image.cols / 2.0f, image.rows / 2.0f);
    const cv::Mat rotation = cv::getRotationMatrix2D(centre, angle, 1.0);
    // Read before the warp replaces the pixels; it fills the wedges that the rotation uncovers, so
    // a plain background gets no black corners. The image must not be empty.
    const cv::Vec3b corner = image.at<cv::Vec3b>(0, 0);
    cv::warpAffine(image, image, rotation, image.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(corner[0], corner[1], corner[2]));
}

void MakeWavy(cv::Mat& image, CPrng& prng) {
    const double amplitude = prng.Real(1.5, 4.0);
    const double period = prng.Real(40.0, 120.0);
    const double phase = prng.Real(0.0, 6.283);
    // The maps say where an output pixel reads from, not where it goes. With amplitude 3, period
    // 80 and phase 0, row 20 is a quarter wave down and reads 3 pixels further right, so its
    // content moves left.
    cv::Mat mapX(image.size(), CV_32FC1), mapY(image.size(), CV_32FC1);
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            mapX.at<float>(y, x) =
                static_cast<float>(x + amplitude * std::sin(y / period * 6.283 + phase));
            mapY.at<float>(y, x) =
                static_cast<float>(y + amplitude * std::sin(x / period * 6.283 + phase));
        }
    }
    // remap cannot work in place, so it needs an image of its own. The assignment then gives the
    // caller's Mat a new buffer; another Mat sharing the old one does not see the waves.
    cv::Mat wavy;
    cv::remap(image, wavy, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    image = wavy;
}

void ReducePalette(cv::Mat& image, CPrng& prng) {
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const int levels = prng.Between(3, 6);
    // Distance between neighbouring levels, with 0 and 255 both included: 4 levels give 85, hence
    // 0, 85, 170 and 255.
    const double step = 255.0 / (levels - 1);
    const bool dither = prng.Percent(60);
    for (int y = 0; y < image.rows; ++y) {
        auto* row = image.ptr<cv::Vec3b>(y);
        for (int x = 0; x < image.cols; ++x) {
            // Offsets run from -0.5 to 0.4375 of a level. With step 85, a value of 100 is level
            // 1.18: it becomes 85 in most cells of the 4 x 4 pattern and 170 in the two highest,
            // so the area keeps roughly its brightness.
            const double offset = dither ? (kBayer[y & 3][x & 3] / 16.0 - 0.5) : 0.0;
            for (int c = 0; c < 3; ++c) {
                const double level = std::round(row[x][c] / step + offset);
                // The clamp is needed for dithered black: 0 - 0.5 rounds to level -1.
                row[x][c] = cv::saturate_cast<uchar>(std::clamp(level, 0.0, levels - 1.0) * step);
            }
        }
    }
}

void ShiftSlices(cv::Mat& image, CPrng& prng) {
    const int slices = prng.Between(3, 8);
    // Rows are read from a copy, since writing in place would overwrite pixels still to be read.
    const cv::Mat source = image.clone();
    for (int s = 0; s < slices; ++s) {
        // Multiplying before dividing leaves no gap or overlap: 100 rows in 3 slices split at 0,
        // 33, 66 and 100.
        const int top = image.rows * s / slices, bottom = image.rows * (s + 1) / slices;
        const int shift = prng.Between(-6, 6);
        for (int y = top; y < bottom; ++y) {
            const auto* in = source.ptr<cv::Vec3b>(y);
            auto* out = image.ptr<cv::Vec3b>(y);
            for (int x = 0; x < image.cols; ++x)
                out[x] = in[std::clamp(x - shift, 0, image.cols - 1)];
        }
    }
}

void OverlayGrid(cv::Mat& image, CPrng& prng) {
    const int step = prng.Between(6, 18);
    const cv::Scalar colour(prng.Below(256), prng.Below(256), prng.Below(256));
    const bool dots = prng.Percent(50);
    // The pattern is drawn on a copy and blended in below. Pixels without it are equal in both
    // images and stay as they are; a white line over 55 at a share of 0.25 gives 105.
    cv::Mat layer = image.clone();
    for (int y = step / 2; y < image.rows; y += step) {
        if (dots) {
            for (int x = step / 2; x < image.cols; x += step) cv::circle(layer, {x, y}, 1, colour, -1);
        } else {
            cv::line(layer, {0, y}, {image.cols - 1, y}, colour, 1);
        }
    }
    if (!dots)
        for (int x = step / 2; x < image.cols; x += step)
            cv::line(layer, {x, 0}, {x, image.rows - 1}, colour, 1);
    const double share = prng.Real(0.25, 0.5);
    cv::addWeighted(layer, share, image, 1.0 - share, 0.0, image);
}

void AddGrain(cv::Mat& image, CPrng& prng, double low, double high) {
    // Noise can be negative, so the sum is made in signed 16 bits and saturates on the way back:
    // 250 + 12 becomes 255 and 3 - 10 becomes 0.
    cv::Mat noise(image.size(), CV_16SC3);
    // Seeded from the generator, so the same seed gives the same grain.
    cv::RNG(prng.Next()).fill(noise, cv::RNG::NORMAL, 0, prng.Real(low, high));
    cv::Mat wide;
    image.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(image, CV_8UC3);
}

// Each trick has its own roll, so an image may get all of them or none. At strength 60, waves have
// a chance of 40%, slices and grid 30% each and grain 60%.
void Obfuscate(cv::Mat& image, CPrng& prng, int strength, SampleStyle style) {
    if (style == SampleStyle::kB) {
        if (prng.Percent(strength * 2 / 3)) MakeWavy(image, prng);
        if (prng.Percent(strength / 2)) ShiftSlices(image, prng);
        if (prng.Percent(strength / 2)) OverlayGrid(image, prng);
        if (prng.Percent(strength)) AddGrain(image, prng);
        return;
    }
    if (prng.Percent(strength)) AddSpeckle(image, prng, prng.Real(0.002, 0.02));
    if (prng.Percent(strength * 2 / 3)) AddRandomLines(image, prng, prng.Between(2, 12));
    if (prng.Percent(strength * 2 / 3)) RotateSlightly(image, prng, 4.0);
    // Last, so that dots, lines and the blended edges of the rotation are cut to the same few
    // levels.
    if (prng.Percent(strength)) ReducePalette(image, prng);
}
