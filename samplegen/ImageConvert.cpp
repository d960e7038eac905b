/*
 * Swaps red and blue and copies the pixels, so a result owns its memory and outlives its source.
 */
#include "ImageConvert.h"

#include <opencv2/imgproc.hpp>

QImage ToQImage(const cv::Mat& bgr) {
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    QImage image(rgb.cols, rgb.rows, QImage::Format_RGB888);
    // Qt pads scan lines to four bytes (5 pixels take 16, not 15), hence the copy row by row.
    for (int y = 0; y < rgb.rows; ++y)
        std::memcpy(image.scanLine(y), rgb.ptr(y), static_cast<std::size_t>(rgb.cols) * 3);
    return image.convertToFormat(QImage::Format_RGB32);
}

cv::Mat ToMat(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat mat(rgb.height(), rgb.width(), CV_8UC3);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(mat.ptr(y), rgb.constScanLine(y), static_cast<std::size_t>(rgb.width()) * 3);
    cv::cvtColor(mat, mat, cv::COLOR_RGB2BGR);
    return mat;
}
