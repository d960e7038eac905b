#pragma once
#include <opencv2/core.hpp>
#include <vector>

namespace zv {

// Decodes the bytes of a JPEG file through libjpeg straight into 8-bit blue-green-red, with
// the library's default DCT and upsampling, as OpenCV's own decoder does. Empty whenever this
// is not the plain case that gives the same pixels as cv::imdecode: not a JPEG, not 1 or 3
// components (CMYK, YCCK), too large, or any warning or error from libjpeg (damaged data).
// Callers then fall back to cv::imdecode.
cv::Mat DecodeJpegBgr(const std::vector<unsigned char>& bytes);

}  // namespace zv
