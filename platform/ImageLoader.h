#pragma once
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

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

// Images above this many pixels are refused before they are decoded where the header tells
// the size, else right after. Default 100 megapixels; safe to call from any thread.
inline constexpr std::int64_t kDefaultPixelLimit = 100'000'000;
void SetPixelLimit(std::int64_t pixels);
std::int64_t GetPixelLimit();

// Decodes an image file as 8-bit blue-green-red, ignoring EXIF orientation. GIF files, which
// this OpenCV cannot read, are decoded (first frame) through giflib. Never throws.
LoadResult LoadImageFile(const std::string& path);
// The same for the bytes of a file.
LoadResult DecodeImageBytes(const std::vector<unsigned char>& bytes);

// LoadImageFile's image alone: empty on failure.
cv::Mat LoadColorImage(const std::string& path);

// The first frame of a GIF file as 8-bit blue-green-red; empty when it is not a readable GIF.
cv::Mat DecodeGifFirstFrame(const std::string& path);

}  // namespace zv
