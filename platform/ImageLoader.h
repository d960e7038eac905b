#pragma once
#include <opencv2/core.hpp>
#include <string>

namespace zv {

// Decodes an image file as 8-bit blue-green-red, ignoring EXIF orientation. GIF files, which
// this OpenCV cannot read, are decoded (first frame) through giflib. Empty on failure.
cv::Mat LoadColorImage(const std::string& path);

// The first frame of a GIF file as 8-bit blue-green-red; empty when it is not a readable GIF.
cv::Mat DecodeGifFirstFrame(const std::string& path);

}  // namespace zv
