/*
 * Packs OpenCV's pHash bytes into one integer, byte 0 lowest, and compares such integers by XOR
 * and bit count; an empty image gives 0.
 */
#include "ImageHash.h"

#include <bit>
#include <opencv2/img_hash.hpp>

std::uint64_t PerceptualHash(const cv::Mat& image) {
    if (image.empty()) return 0;
    cv::Mat hash;
    cv::img_hash::pHash(image, hash);
    std::uint64_t value = 0;
    for (int i = 0; i < hash.cols && i < 8; ++i)
        value |= static_cast<std::uint64_t>(hash.at<std::uint8_t>(0, i)) << (8 * i);
    return value;
}

int HashDistance(std::uint64_t a, std::uint64_t b) {
    return std::popcount(a ^ b);
}
