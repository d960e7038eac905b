/*
 * Derives one scale from the longer side and applies it to both.
 */
#include "platform/ImageFit.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace zv {

cv::Mat ShrinkToFit(const cv::Mat& image, int maxSide) {
    const int longer = std::max(image.cols, image.rows);
    if (maxSide <= 0 || longer <= maxSide) return image;
    const double scale = static_cast<double>(maxSide) / longer;
    // At maxSide 100, 1000 x 2 would round to 100 x 0, which cv::resize rejects.
    const cv::Size size(std::max(1, cvRound(image.cols * scale)),
                        std::max(1, cvRound(image.rows * scale)));
    cv::Mat scaled;
    cv::resize(image, scaled, size, 0, 0, cv::INTER_AREA);
    return scaled;
}

}  // namespace zv
