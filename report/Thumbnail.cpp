#include "Thumbnail.h"

#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Base64.h"

namespace zv {

cv::Mat MakeThumbnail(const cv::Mat& image, int maxSide) {
    if (image.empty()) return {};
    const int longest = std::max(image.cols, image.rows);
    if (longest <= maxSide) return image.clone();
    const double scale = static_cast<double>(maxSide) / longest;
    const cv::Size size(std::max(1, cvRound(image.cols * scale)),
                        std::max(1, cvRound(image.rows * scale)));
    cv::Mat small;
    cv::resize(image, small, size, 0, 0, cv::INTER_AREA);
    return small;
}

std::string JpegDataUri(const cv::Mat& image, int quality) {
    std::vector<std::uint8_t> bytes;
    if (image.empty() || !cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, quality}))
        return {};
    return "data:image/jpeg;base64," + EncodeBase64(bytes);
}

}  // namespace zv
