#pragma once
#include <cstdint>
#include <opencv2/core.hpp>

// The 64-bit perceptual hash (DCT pHash) of a decoded image: near-identical pictures (a
// re-encode, a little noise, a small shift or crop, another size) differ in few bits.
std::uint64_t PerceptualHash(const cv::Mat& image);

// The number of bits in which two hashes differ.
int HashDistance(std::uint64_t a, std::uint64_t b);
