#pragma once
#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "PhotoSources.h"

class CPrng;

// The photographs that normal images are cut from, read once and kept at a moderate size, each
// with the name of its source.
class CPhotoLibrary {
  public:
    // Reads the photos of `folder` in name order; a folder that is missing or holds none leaves
    // the library empty. Returns the number of photos read.
    int Load(const std::filesystem::path& folder);
    // Reads the installed ones of `sources`; the names of the missing go to `missing`.
    int Load(const std::vector<PhotoSource>& sources, std::vector<std::string>& missing);
    bool Empty() const { return m_photos.empty(); }
    std::size_t Size() const { return m_photos.size(); }
    const std::vector<std::string>& Names() const { return m_names; }

    // A random crop (a third to all of a photo's side), scaled to `size` and maybe mirrored;
    // `source` receives the photo's name. Empty when the photo drawn cannot be decoded.
    cv::Mat Crop(CPrng& prng, cv::Size size, std::string* source = nullptr) const;

  private:
    struct Photo;
    static std::shared_ptr<const Photo> Kept(const std::filesystem::path& file);
    void Read(const std::vector<std::filesystem::path>& files,
              const std::vector<std::string>& names);

    std::vector<std::shared_ptr<const Photo>> m_photos;
    std::vector<std::string> m_names;
};
