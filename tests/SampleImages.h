#pragma once
// Small synthetic sample images for tests that need files with exact names and sizes.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

// Spam-like: a flat saturated background with sharp dark bars; normal-like: smooth colour
// gradients with noise. 64 x 48 pixels; the same generator state gives the same image.
inline cv::Mat MakeSampleImage(bool spam, std::mt19937& random) {
    std::uniform_int_distribution<int> any(0, 255);
    cv::Mat image(48, 64, CV_8UC3);
    if (spam) {
        image.setTo(cv::Scalar(any(random) / 4, 200 + any(random) / 5, any(random)));
        for (int k = 0; k < 6; ++k) {
            // Drawn one by one: the order of a call's arguments is not fixed.
            const int x = any(random) % 56, y = any(random) % 40;
            const int width = 2 + any(random) % 6, height = 3 + any(random) % 8;
            cv::rectangle(image, cv::Rect(x, y, width, height), cv::Scalar(0, 0, 0), cv::FILLED);
        }
        return image;
    }
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 3 + any(random) % 9),
                                                  static_cast<uchar>(y * 4 + any(random) % 9),
                                                  static_cast<uchar>(120 + any(random) % 9));
    return image;
}
