#include "SampleFolder.h"

#include <cstdio>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "bench/synth/SyntheticImages.h"

namespace zv {

bool WriteSampleFolder(const std::string& folder, int count, int width, int height, std::uint32_t seed) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const bool spam = i % 2 == 0;
        char name[64];
        if (spam) std::snprintf(name, sizeof name, "%d_ad%05d.jpg", 1 + (i / 2) % 6, i);
        else std::snprintf(name, sizeof name, "zzz_photo%05d.jpg", i);
        const std::uint32_t imageSeed = seed * 100003u + static_cast<std::uint32_t>(i);
        const cv::Mat image = spam ? MakeTextHeavy(width, height, imageSeed) : MakePhotoLike(width, height, imageSeed);
        if (!cv::imwrite(folder + "/" + name, image)) return false;
    }
    return true;
}

}  // namespace zv
