#pragma once
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "LoaderOptions.h"

namespace zv {

// How a file fared in the loader. A damaged image (a JPEG that ends before its end-of-image
// marker) still has the part that decoded and is used, but is reported.
enum class LoadStatus { kLoaded, kDamaged, kUnreadable, kUndecodable, kTooLarge };

struct LoadResult {
    cv::Mat image;  // 8-bit blue-green-red; empty unless kLoaded or kDamaged
    LoadStatus status = LoadStatus::kUndecodable;
    std::string reason;  // why, for every status but kLoaded ("Permission denied", ...)

    bool HasImage() const { return !image.empty(); }
};

// Decodes an image file as 8-bit blue-green-red, ignoring EXIF orientation, to the pixels that
// cv::imread gives, damaged JPEG files included. GIF files, which this OpenCV cannot read, are
// decoded (first frame) through giflib. Only regular files are read (a device or a FIFO is
// refused unopened), and no more bytes than the file's size. Never throws.
LoadResult LoadImageFile(const std::string& path, const LoaderOptions& options);
// The same for the bytes of a file.
LoadResult DecodeImageBytes(const std::vector<unsigned char>& bytes, const LoaderOptions& options);

// The pixels an image's header states, read without decoding (the logical screen of a GIF);
// 0 when the header does not tell.
std::int64_t HeaderPixelCount(const std::vector<unsigned char>& bytes);

// Reads a regular file whole, but no more than the size it had when opened nor more than an
// image within the pixel limit can take; on failure `reason` says why ("Permission denied",
// "not a regular file", ...). A device, a FIFO or a socket is refused without being read.
bool ReadFileBytes(const std::string& path, const LoaderOptions& options,
                   std::vector<unsigned char>& bytes, std::string& reason);

// LoadImageFile's image alone: empty on failure.
cv::Mat LoadColorImage(const std::string& path, const LoaderOptions& options);

// The first frame of a GIF file as 8-bit blue-green-red; empty when it is not a readable GIF.
cv::Mat DecodeGifFirstFrame(const std::string& path, const LoaderOptions& options);

}  // namespace zv
