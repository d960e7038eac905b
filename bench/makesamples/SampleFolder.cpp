#include "SampleFolder.h"

#include <cstdio>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "bench/synth/SyntheticImages.h"

namespace zv {
namespace {

// Mostly clear-cut, with a share of hard cases so that the classifier has something to learn:
// some spam is a photo with an advertising band, some normal images are posters full of text.
cv::Mat MakeSample(bool spam, int index, int width, int height, std::uint32_t seed) {
    if (spam && index % 5 == 4) {
        cv::Mat image = MakePhotoLike(width, height, seed);
        const int band = height / 3;
        MakeTextHeavy(width, band, seed ^ 0x5bd1e995u)
            .copyTo(image(cv::Rect(0, height - band, width, band)));
        return image;
    }
    if (!spam && index % 7 == 6) return MakeTextHeavy(width, height, seed);
    return spam ? MakeTextHeavy(width, height, seed) : MakePhotoLike(width, height, seed);
}

}  // namespace

bool WriteSampleFolder(const std::string& folder, int count, int width, int height,
                       std::uint32_t seed) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const bool spam = i % 2 == 0;
        char name[64];
        if (spam)
            std::snprintf(name, sizeof name, "%d_ad%05d.jpg", 1 + (i / 2) % 6, i);
        else
            std::snprintf(name, sizeof name, "zzz_photo%05d.jpg", i);
        const std::uint32_t imageSeed = seed * 100003u + static_cast<std::uint32_t>(i);
        const cv::Mat image = MakeSample(spam, i / 2, width, height, imageSeed);
        if (!cv::imwrite(folder + "/" + name, image)) return false;
    }
    return true;
}

}  // namespace zv
