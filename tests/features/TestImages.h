#pragma once
#include <cstdint>

#include <opencv2/core.hpp>

namespace testimg {

// Uniformly random blue-green-red pixels.
cv::Mat Random(int width, int height, std::uint64_t seed);

// Flat colour areas with boxes, lines, circles and text, JPEG-compressed and decoded again so
// that the edges carry the usual ringing.
cv::Mat Structured(int width, int height, std::uint64_t seed);

// A view of the image inside a larger one, so that its rows lie further apart than 3 x width;
// the surrounding pixels hold colours that would change either histogram if they were read.
cv::Mat InsidePaddedImage(const cv::Mat& image, cv::Mat& storage);

// One colour everywhere.
cv::Mat Flat(int width, int height, const cv::Vec3b& bgr);

}  // namespace testimg
