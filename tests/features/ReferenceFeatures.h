#pragma once
#include <vector>

#include <opencv2/core.hpp>

// Plain per-pixel versions of the two histograms, written straight from the rules and kept
// apart from the product's code paths, to compare the product against.
namespace ref {

// trunc(255 * value / sum + 0.5) in double, 0 for sum 0.
int Share(int value, int sum);

// 3 x 3 Sobel derivative at (row, col) of an 8-bit grey image with the border replicated.
int SobelX(const cv::Mat& grey, int row, int col);
int SobelY(const cv::Mat& grey, int row, int col);

// 1..180 for an edge (m = trunc(sqrt(gx^2 + gy^2) + 0.5) > threshold), 255 otherwise.
int Code(int gx, int gy, int threshold);

// Normalised 1024-bin colour histogram of rect: bin (nr >> 3) * 32 + (ng >> 3).
std::vector<double> ColourHistogram(const cv::Mat& bgr, const cv::Rect& rect);

// Normalised 64-bin gradient histogram of rect (derivatives over the whole image, grey by
// cv::COLOR_RGB2GRAY): bin code >> 1 for codes below 128.
std::vector<double> GradientHistogram(const cv::Mat& bgr, const cv::Rect& rect, int threshold = 50);

}  // namespace ref
