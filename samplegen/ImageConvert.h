#pragma once
#include <QImage>
#include <opencv2/core.hpp>

// Copies between Qt's painting surface and OpenCV's blue-green-red images.
QImage ToQImage(const cv::Mat& bgr);
cv::Mat ToMat(const QImage& image);
