#include "PhotoLibrary.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Prng.h"
#include "platform/ImageLoader.h"

namespace {

// Wallpapers are 2560 wide and more; crops never need more than this, and it keeps memory modest.
constexpr int kLongestSide = 1600;

std::string LowerExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool IsPhotoFile(const std::filesystem::path& path) {
    const std::string ext = LowerExtension(path);
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".webp";
}

// Transparent wallpapers are drawn over the desktop's colour: a plain slate blue here.
cv::Mat OverSlate(const cv::Mat& bgra) {
    cv::Mat result(bgra.size(), CV_8UC3);
    for (int y = 0; y < bgra.rows; ++y) {
        const auto* in = bgra.ptr<cv::Vec4b>(y);
        auto* out = result.ptr<cv::Vec3b>(y);
        for (int x = 0; x < bgra.cols; ++x) {
            const int a = in[x][3];
            static const int kSlate[3] = {110, 80, 50};
            for (int c = 0; c < 3; ++c)
                out[x][c] = static_cast<uchar>((in[x][c] * a + kSlate[c] * (255 - a)) / 255);
        }
    }
    return result;
}

cv::Mat ReadPhoto(const std::filesystem::path& file) {
    cv::Mat photo;
    try {
        // A JPEG decoder halves the picture as it decodes, several times quicker than a full
        // decode: enough for wallpapers at least twice kLongestSide.
        const std::string ext = LowerExtension(file);
        if (ext == ".jpg" || ext == ".jpeg") {
            photo = cv::imread(file.string(),
                               cv::IMREAD_REDUCED_COLOR_2 | cv::IMREAD_IGNORE_ORIENTATION);
            if (std::max(photo.cols, photo.rows) < kLongestSide) photo.release();
        }
        if (photo.empty()) photo = cv::imread(file.string(), cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        return {};
    }
    if (photo.empty() || photo.cols < 64 || photo.rows < 64) return {};
    if (photo.depth() != CV_8U) photo.convertTo(photo, CV_8U, 1.0 / 256);
    const double scale = double(kLongestSide) / std::max(photo.cols, photo.rows);
    if (scale < 1.0) cv::resize(photo, photo, cv::Size(), scale, scale, cv::INTER_AREA);
    if (photo.channels() == 4) return OverSlate(photo);
    if (photo.channels() == 2) cv::cvtColor(photo, photo, cv::COLOR_GRAY2BGRA), photo = OverSlate(photo);
    if (photo.channels() == 1) cv::cvtColor(photo, photo, cv::COLOR_GRAY2BGR);
    return photo;
}

// Whether a file looks like a photo worth keeping, by its header alone: decoding every
// wallpaper is most of a small set's time, and a small set crops only a few of them.
bool LooksUsable(const std::filesystem::path& file) {
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!zv::ReadFileBytes(file.string(), zv::LoaderOptions(), bytes, reason)) return false;
    return zv::HeaderPixelCount(bytes) >= 64 * 64;
}

}  // namespace

// A photo decoded when a crop first needs it. The pixels are kept for the process: one that
// makes several sets (the tests do) decodes each file once. They are only ever read from.
struct CPhotoLibrary::Photo {
    explicit Photo(std::filesystem::path path) : file(std::move(path)) {}
    const cv::Mat& Pixels() const {
        std::call_once(once, [this] { pixels = ReadPhoto(file); });
        return pixels;
    }

    std::filesystem::path file;
    mutable std::once_flag once;
    mutable cv::Mat pixels;
};

std::shared_ptr<const CPhotoLibrary::Photo> CPhotoLibrary::Kept(const std::filesystem::path& file) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<const Photo>> kept;
    const std::lock_guard lock(mutex);
    auto& photo = kept[file];
    if (!photo) photo = std::make_shared<const Photo>(file);
    return photo;
}

void CPhotoLibrary::Read(const std::vector<std::filesystem::path>& files,
                         const std::vector<std::string>& names) {
    m_photos.clear();
    m_names.clear();
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!LooksUsable(files[i])) continue;
        m_photos.push_back(Kept(files[i]));
        m_names.push_back(names[i]);
    }
}

int CPhotoLibrary::Load(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file() && IsPhotoFile(it->path())) files.push_back(it->path());
    std::sort(files.begin(), files.end());  // the seed must not depend on directory order
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back("photos/" + file.filename().string());
    Read(files, names);
    return static_cast<int>(m_photos.size());
}

int CPhotoLibrary::Load(const std::vector<PhotoSource>& sources,
                        std::vector<std::string>& missing) {
    std::vector<std::filesystem::path> files;
    std::vector<std::string> names;
    for (const PhotoSource& source : sources) {
        const std::filesystem::path file = SourceFile(source);
        if (file.empty()) {
            missing.push_back(source.name);
            continue;
        }
        files.push_back(file);
        names.push_back(source.name);
    }
    Read(files, names);
    for (const std::string& name : names)
        if (std::find(m_names.begin(), m_names.end(), name) == m_names.end() &&
            std::find(missing.begin(), missing.end(), name) == missing.end())
            missing.push_back(name);  // installed but unreadable
    return static_cast<int>(m_photos.size());
}

cv::Mat CPhotoLibrary::Crop(CPrng& prng, cv::Size size, std::string* source) const {
    const std::size_t index = static_cast<std::size_t>(prng.Below(static_cast<int>(m_photos.size())));
    const cv::Mat& photo = m_photos[index]->Pixels();
    if (photo.empty()) return {};  // its header promised more than its data held
    if (source != nullptr) *source = m_names[index];
    // The crop keeps the target's aspect ratio and takes 35 to 100 percent of what fits.
    const double fit = std::min(double(photo.cols) / size.width, double(photo.rows) / size.height);
    const double share = prng.Real(0.35, 1.0);
    const int w = std::clamp(static_cast<int>(size.width * fit * share), 8, photo.cols);
    const int h = std::clamp(static_cast<int>(size.height * fit * share), 8, photo.rows);
    const cv::Rect rect(prng.Below(photo.cols - w + 1), prng.Below(photo.rows - h + 1), w, h);
    cv::Mat crop;
    cv::resize(photo(rect), crop, size, 0, 0, w > size.width ? cv::INTER_AREA : cv::INTER_LINEAR);
    if (prng.Percent(50)) cv::flip(crop, crop, 1);
    return crop;
}
