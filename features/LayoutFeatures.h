#pragma once
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

// Number of values of the layout feature.
constexpr int kLayoutDim = 10;

// Cheap properties of an image and its file that tell a made-up picture from a photograph:
// file size, width, height (all as logarithms), aspect ratio, bytes per pixel, the number of
// distinct colours after quantising to 3 bits a channel and how few of them cover most of the
// image, the share of the commonest colour, the share of strong-edge pixels and the spread of
// grey levels. All values are 0 or more. `bgr` is an 8-bit three-channel image.
std::vector<double> ComputeLayoutFeatures(const cv::Mat& bgr, std::int64_t fileSize);
