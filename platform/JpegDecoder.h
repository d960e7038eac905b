#pragma once
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

namespace zv {

// Decodes the bytes of a JPEG file through libjpeg into 8-bit blue-green-red, to the pixels that
// cv::imread gives for a file of these bytes: the library's default DCT and upsampling, CMYK
// and YCCK converted as OpenCV converts them, and data that ends early completed as libjpeg's
// file source completes it (the rows never reached grey). Empty where cv::imread gives
// nothing: not a JPEG, above OpenCV's size limits, or an error before the last row. Also empty,
// before anything is allocated, for an image of more than `maxPixels` pixels. With `maxScans`
// above 0, a JPEG of more scans than that shows what its first `maxScans` scans give: every
// scan of a progressive file may pass over the whole image.
cv::Mat DecodeJpegBgr(const std::vector<unsigned char>& bytes,
                      std::int64_t maxPixels = std::int64_t{1} << 30, int maxScans = 0);

}  // namespace zv
