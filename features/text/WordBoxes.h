#pragma once
#include <opencv2/core.hpp>

#include "features/text/OcrResult.h"

// The colour of the boxes of confidently read words (blue-green-red); the other words' boxes
// are thinner and half blended into the image.
inline const cv::Scalar kWordBoxColour(255, 0, 255);
// Pixels left clear between a word's letters and its box.
inline constexpr int kWordBoxGap = 2;

// A copy of `image` (grey or colour, 8 bits) in colour with the boxes of the words read in it
// drawn around them, clear of their letters, each in the coordinates of this image; the
// confident words (confidence at least kConfidentWord) last, so that they stay on top.
cv::Mat DrawRecognisedWords(const cv::Mat& image, const COcrResult& words);
