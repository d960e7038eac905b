#pragma once
#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

class CPrng;

// The photographs that normal images are cut from: every JPEG or PNG of one folder, read once
// and kept at a moderate size.
class CPhotoLibrary {
  public:
    // Reads the photos of `folder` in name order; a folder that is missing or holds none leaves
    // the library empty. Returns the number of photos read.
    int Load(const std::filesystem::path& folder);
    bool Empty() const { return m_photos.empty(); }
    std::size_t Size() const { return m_photos.size(); }

    // A random crop (a third to all of a photo's side), scaled to `size` and maybe mirrored.
    cv::Mat Crop(CPrng& prng, cv::Size size) const;

  private:
    std::vector<cv::Mat> m_photos;
};

// The folder of the photograph package that the set-up installs.
std::filesystem::path DefaultPhotoFolder();
