#include "PhotoLibrary.h"

#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Prng.h"

namespace {

// Wallpapers are 2560 wide; crops never need more than this, and it keeps memory modest.
constexpr int kLongestSide = 1600;

bool IsPhotoFile(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

}  // namespace

std::filesystem::path DefaultPhotoFolder() {
    return "/usr/share/backgrounds/mate/nature";
}

int CPhotoLibrary::Load(const std::filesystem::path& folder) {
    m_photos.clear();
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file() && IsPhotoFile(it->path())) files.push_back(it->path());
    std::sort(files.begin(), files.end());  // the seed must not depend on directory order
    for (const auto& file : files) {
        cv::Mat photo = cv::imread(file.string(), cv::IMREAD_COLOR);
        if (photo.empty() || photo.cols < 64 || photo.rows < 64) continue;
        const double scale = double(kLongestSide) / std::max(photo.cols, photo.rows);
        if (scale < 1.0) cv::resize(photo, photo, cv::Size(), scale, scale, cv::INTER_AREA);
        m_photos.push_back(photo);
    }
    return static_cast<int>(m_photos.size());
}

cv::Mat CPhotoLibrary::Crop(CPrng& prng, cv::Size size) const {
    const cv::Mat& photo = prng.Pick(m_photos);
    // The crop keeps the target's aspect ratio and takes 35 to 100 percent of what fits.
    const double fit = std::min(double(photo.cols) / size.width, double(photo.rows) / size.height);
    const double share = prng.Real(0.35, 1.0);
    const int w = std::max(8, static_cast<int>(size.width * fit * share));
    const int h = std::max(8, static_cast<int>(size.height * fit * share));
    const cv::Rect rect(prng.Below(photo.cols - w + 1), prng.Below(photo.rows - h + 1), w, h);
    cv::Mat crop;
    cv::resize(photo(rect), crop, size, 0, 0, w > size.width ? cv::INTER_AREA : cv::INTER_LINEAR);
    if (prng.Percent(50)) cv::flip(crop, crop, 1);
    return crop;
}
