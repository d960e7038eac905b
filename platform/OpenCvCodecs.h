#pragma once
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace zv {

// OpenCV's image codecs, loaded on first use. Linked, their library brings some 120 others
// (GDAL, poppler, HDF5, PROJ) that would load at every start of every program, which is most
// of the start of a mail filter run; most runs decode through libjpeg or giflib, or nothing.

// cv::imdecode; an empty image when the codecs cannot be loaded or the bytes not decoded.
cv::Mat OpenCvDecode(const std::vector<unsigned char>& bytes, int flags);

// cv::imencode; false when the codecs cannot be loaded or the image not encoded.
bool OpenCvEncode(const std::string& extension, const cv::Mat& image,
                  std::vector<unsigned char>& bytes, const std::vector<int>& params = {});

// Why the codecs could not be loaded; empty when they were (or were not needed yet).
std::string OpenCvCodecsError();

}  // namespace zv
