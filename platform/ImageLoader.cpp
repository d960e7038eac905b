#include "ImageLoader.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <opencv2/imgcodecs.hpp>

namespace zv {
namespace {

bool HasGifSignature(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) return false;
    char magic[6];
    if (std::fread(magic, 1, sizeof magic, file.get()) != sizeof magic) return false;
    return std::memcmp(magic, "GIF87a", 6) == 0 || std::memcmp(magic, "GIF89a", 6) == 0;
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

cv::Vec3b ColorAt(const ColorMapObject* map, int index) {
    if (map == nullptr || index < 0 || index >= map->ColorCount) return {0, 0, 0};
    const GifColorType& c = map->Colors[index];
    return {c.Blue, c.Green, c.Red};
}

}  // namespace

cv::Mat DecodeGifFirstFrame(const std::string& path) {
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &error));
    // DGifSlurp also de-interlaces the frames.
    if (!gif || DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1) return {};
    const int width = gif->SWidth, height = gif->SHeight;
    if (width <= 0 || height <= 0) return {};

    const SavedImage& frame = gif->SavedImages[0];
    const ColorMapObject* map =
        frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    if (map == nullptr) return {};
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif.get(), 0, &gcb);

    // Pixels the first frame leaves uncovered, or transparent ones, show the background.
    cv::Mat image(height, width, CV_8UC3,
                  cv::Scalar(ColorAt(gif->SColorMap, gif->SBackGroundColor)));
    const GifImageDesc& d = frame.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
        const int row = d.Top + y;
        if (row < 0 || row >= height) continue;
        for (int x = 0; x < d.Width; ++x) {
            const int col = d.Left + x;
            if (col < 0 || col >= width) continue;
            const int index = frame.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
            if (index == gcb.TransparentColor) continue;
            image.at<cv::Vec3b>(row, col) = ColorAt(map, index);
        }
    }
    return image;
}

cv::Mat LoadColorImage(const std::string& path) {
    cv::Mat image;
    try {
        image = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    } catch (const cv::Exception&) {
        image.release();
    }
    if (image.empty() && HasGifSignature(path)) image = DecodeGifFirstFrame(path);
    return image;
}

}  // namespace zv
