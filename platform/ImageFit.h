#pragma once
#include <opencv2/core.hpp>

namespace zv {

// The image scaled down with area interpolation so that its longer side is at most maxSide,
// aspect kept; the image itself (not a copy) when it fits already or maxSide is not positive.
cv::Mat ShrinkToFit(const cv::Mat& image, int maxSide);

}  // namespace zv
