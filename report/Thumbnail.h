#pragma once
#include <opencv2/core.hpp>
#include <string>

namespace zv {

// The image scaled down (never up) to fit maxSide x maxSide, aspect kept.
cv::Mat MakeThumbnail(const cv::Mat& image, int maxSide);

// A "data:image/jpeg;base64,..." URI of the image; empty when it cannot be encoded.
std::string JpegDataUri(const cv::Mat& image, int quality = 80);

}  // namespace zv
