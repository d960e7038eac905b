#pragma once
#include <opencv2/core.hpp>

class CPrng;

// One variant of a campaign's template, as spammers vary each copy to slip past filters that
// match whole images: a small crop and shift, a colour shift, noise.
cv::Mat MakeVariant(const cv::Mat& design, CPrng& prng);

// The image as it is after a first JPEG save at `quality`: mail forwarded and re-sent.
cv::Mat Reencode(const cv::Mat& image, int quality);
