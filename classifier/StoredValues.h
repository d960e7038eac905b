#pragma once
#include <opencv2/core.hpp>

// OpenCV's readers allocate what a stored count says before they look at what follows; a
// model from outside is checked against these first.

// The whole number a node holds, or -1 when it holds none (or a negative one).
int StoredCount(const cv::FileNode& node);
// Whether `node` is a matrix of `rows` x `cols` one-channel values of element type `type`
// ("f", "i", "d") that holds as many values as it says.
bool IsStoredMatrix(const cv::FileNode& node, int rows, int cols, const char* type);
