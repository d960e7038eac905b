#pragma once
#include <cstdint>

#include <opencv2/core.hpp>

namespace zv {

// Deterministic 8-bit blue-green-red test images: the same arguments give the same pixels.

// Like a photograph: smooth colour gradients, soft blobs, a few soft-edged shapes and mild
// noise; colours spread widely and strong edges are rare.
cv::Mat MakePhotoLike(int width, int height, std::uint32_t seed);

// Like an advertising image: flat saturated colours, boxes, rules and lots of text, so a few
// colours dominate and strong horizontal and vertical edges are everywhere.
cv::Mat MakeTextHeavy(int width, int height, std::uint32_t seed);

}  // namespace zv
