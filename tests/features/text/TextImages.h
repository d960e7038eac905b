#pragma once
#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// Black lines of text in DejaVu Sans on white, `pixelSize` high, one line each.
cv::Mat DrawTextImage(const std::vector<std::string>& lines, int pixelSize, cv::Size size);

// A smooth picture without a letter: a blurred colour gradient with soft blobs.
cv::Mat DrawPlainImage(cv::Size size);

// A large page crammed with rows of random letters under noise: more than the engine can read
// within a second.
cv::Mat DrawNoisyTextPage();

std::string WriteImage(const std::filesystem::path& file, const cv::Mat& image);
