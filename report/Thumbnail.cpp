#include "Thumbnail.h"

#include <opencv2/imgcodecs.hpp>

#include "Base64.h"
#include "platform/ImageFit.h"
#include "platform/OpenCvCodecs.h"

namespace zv {

cv::Mat MakeThumbnail(const cv::Mat& image, int maxSide) {
    // A copy also when it fits: the thumbnail is kept apart from the decoded image.
    const cv::Mat fitted = ShrinkToFit(image, maxSide);
    return fitted.data == image.data ? image.clone() : fitted;
}

std::string JpegDataUri(const cv::Mat& image, int quality) {
    std::vector<std::uint8_t> bytes;
    if (image.empty() || !OpenCvEncode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, quality}))
        return {};
    return "data:image/jpeg;base64," + EncodeBase64(bytes);
}

}  // namespace zv
