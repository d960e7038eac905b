#include "ImageLoader.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <opencv2/imgcodecs.hpp>
#include <optional>

#include "JpegDecoder.h"
#include "StringFormat.h"

namespace zv {
namespace {

std::atomic<std::int64_t> g_pixelLimit{kDefaultPixelLimit};

using Bytes = std::vector<unsigned char>;

LoadResult Failure(LoadStatus status, std::string reason) {
    LoadResult result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

LoadResult Undecodable() {
    return Failure(LoadStatus::kUndecodable, "cannot decode image");
}

LoadResult TooLarge(std::int64_t width, std::int64_t height) {
    return Failure(LoadStatus::kTooLarge,
                   StrPrintf("image of %lld x %lld pixels is above the limit of %lld pixels",
                             static_cast<long long>(width), static_cast<long long>(height),
                             static_cast<long long>(GetPixelLimit())));
}

bool AboveLimit(std::int64_t width, std::int64_t height) {
    // Divided, not multiplied: a header may claim 2^32 x 2^32.
    return width > 0 && height > 0 && width > GetPixelLimit() / height;
}

// Reads the whole file; on failure `reason` is the system's ("Permission denied", ...).
bool ReadFileBytes(const std::string& path, Bytes& bytes, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && S_ISDIR(info.st_mode)) errno = EISDIR, ok = false;
    // No image within the pixel limit needs more than this many bytes, even uncompressed.
    const std::int64_t maxBytes = GetPixelLimit() * 8 + (16 << 20);
    if (ok && info.st_size > maxBytes) errno = EFBIG, ok = false;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)));
        std::size_t done = 0;
        for (;;) {
            if (done == bytes.size()) bytes.resize(done + 65536);  // a file that grew
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    if (!ok) reason = std::strerror(errno);
    ::close(fd);
    return ok;
}

// --- header checks ---------------------------------------------------------------------------

std::uint32_t BigEndian16(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 8) | b[at + 1];
}

std::uint32_t BigEndian32(const Bytes& b, std::size_t at) {
    return (BigEndian16(b, at) << 16) | BigEndian16(b, at + 2);
}

std::uint32_t LittleEndian32(const Bytes& b, std::size_t at) {
    return b[at] | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

bool IsJpeg(const Bytes& b) {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool IsGif(const Bytes& b) {
    return b.size() >= 6 &&
           (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0);
}

bool IsStartOfFrame(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

struct JpegLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool bEndOfImage = false;
};

// Walks the markers: segments are skipped by their length (so an embedded thumbnail's end
// marker is not taken for the image's), entropy-coded data byte by byte.
JpegLayout WalkJpeg(const Bytes& b) {
    JpegLayout layout;
    std::size_t i = 2;
    while (i + 1 < b.size()) {
        if (b[i] != 0xFF) {
            ++i;
            continue;
        }
        const unsigned marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 ||
            (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;  // stuffed byte, restart or lone markers: no length follows
            continue;
        }
        if (marker == 0xD9) {
            layout.bEndOfImage = true;
            break;
        }
        if (i + 3 >= b.size()) break;
        const std::size_t length = BigEndian16(b, i + 2);
        if (length < 2) break;
        if (IsStartOfFrame(marker) && layout.width == 0 && i + 8 < b.size()) {
            layout.height = BigEndian16(b, i + 5);
            layout.width = BigEndian16(b, i + 7);
        }
        i += 2 + length;
    }
    return layout;
}

// Width and height from the header of the formats that tell them up front.
std::optional<std::pair<std::int64_t, std::int64_t>> HeaderSize(const Bytes& b) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= 24 && std::memcmp(b.data(), kPng, 8) == 0)
        return std::make_pair<std::int64_t, std::int64_t>(BigEndian32(b, 16), BigEndian32(b, 20));
    if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        if (LittleEndian32(b, 14) == 12)  // the old OS/2 header: 16-bit sizes
            return std::make_pair<std::int64_t, std::int64_t>(b[18] | (b[19] << 8),
                                                              b[20] | (b[21] << 8));
        const auto width = static_cast<std::int32_t>(LittleEndian32(b, 18));
        const auto height = static_cast<std::int32_t>(LittleEndian32(b, 22));
        return std::make_pair(std::abs(std::int64_t{width}), std::abs(std::int64_t{height}));
    }
    return std::nullopt;
}

// --- GIF -------------------------------------------------------------------------------------

struct GifSource {
    const Bytes* bytes;
    std::size_t position;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int wanted) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(wanted, 0)),
                                                source->bytes->size() - source->position);
    std::memcpy(out, source->bytes->data() + source->position, n);
    source->position += n;
    return static_cast<int>(n);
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

// Decodes the frame whose descriptor was just read. The picture is the logical screen clipped
// to the frame's bottom-right corner: a huge screen around a tiny frame costs nothing.
LoadResult DecodeGifFrame(GifFileType* gif, const GraphicsControlBlock& gcb) {
    const GifImageDesc& d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0 || gif->SWidth <= 0 || gif->SHeight <= 0)
        return Undecodable();
    if (AboveLimit(d.Width, d.Height)) return TooLarge(d.Width, d.Height);
    const int width = std::min(gif->SWidth, d.Left + d.Width);
    const int height = std::min(gif->SHeight, d.Top + d.Height);
    if (AboveLimit(width, height)) return TooLarge(width, height);  // a frame far into the screen
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (map == nullptr) return Undecodable();

    // Pixels the first frame leaves uncovered, or transparent ones, show the background.
    LoadResult result;
    result.image.create(height, width, CV_8UC3);
    result.image.setTo(cv::Scalar(ColorAt(gif->SColorMap, gif->SBackGroundColor)));
    std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
    // Interlaced frames store rows in four passes.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
        for (int y = start; y < d.Height; y += step) {
            if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return Undecodable();
            const int row = d.Top + y;
            if (row >= height) continue;
            for (int x = 0; x < d.Width && d.Left + x < width; ++x) {
                if (line[x] == gcb.TransparentColor) continue;
                result.image.at<cv::Vec3b>(row, d.Left + x) = ColorAt(map, line[x]);
            }
        }
    }
    result.status = LoadStatus::kLoaded;
    return result;
}

LoadResult DecodeGif(const Bytes& bytes) {
    GifSource source{&bytes, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, &ReadGifBytes, &error));
    if (!gif) return Undecodable();
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return Undecodable();
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) != GIF_OK) return Undecodable();
            return DecodeGifFrame(gif.get(), gcb);
        }
        if (type != EXTENSION_RECORD_TYPE) return Undecodable();  // ended without a frame
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) return Undecodable();
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr)
            DGifExtensionToGCB(block[0], block + 1, &gcb);
        while (block != nullptr)
            if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return Undecodable();
    }
}

// --- everything else -------------------------------------------------------------------------

// OpenCV hands any buffer with the DICOM signature to a library that aborts the whole process on
// some damaged ones; that decoder could only fail on such a file anyway, and no mail image is one.
bool HasDicomSignature(const Bytes& bytes) {
    return bytes.size() >= 132 && std::memcmp(bytes.data() + 128, "DICM", 4) == 0;
}

LoadResult DecodeWithOpenCv(const Bytes& bytes) {
    if (HasDicomSignature(bytes)) return Undecodable();
    if (const auto size = HeaderSize(bytes); size && AboveLimit(size->first, size->second))
        return TooLarge(size->first, size->second);
    JpegLayout jpeg;
    const bool bJpeg = IsJpeg(bytes);
    if (bJpeg) {
        jpeg = WalkJpeg(bytes);
        if (AboveLimit(jpeg.width, jpeg.height)) return TooLarge(jpeg.width, jpeg.height);
    }
    LoadResult result;
    // An intact JPEG of the plain kinds decodes faster straight to blue-green-red, to the same
    // pixels; a damaged one keeps OpenCV's way of decoding what is there.
    if (bJpeg && jpeg.bEndOfImage) result.image = DecodeJpegBgr(bytes);
    if (result.image.empty())
        result.image = cv::imdecode(bytes, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    if (result.image.empty()) return Undecodable();
    if (AboveLimit(result.image.cols, result.image.rows))
        return TooLarge(result.image.cols, result.image.rows);
    result.status = LoadStatus::kLoaded;
    if (bJpeg && !jpeg.bEndOfImage) {
        result.status = LoadStatus::kDamaged;
        result.reason = "the JPEG data ends early (no end-of-image marker)";
    }
    return result;
}

}  // namespace

void SetPixelLimit(std::int64_t pixels) {
    g_pixelLimit.store(pixels > 0 ? pixels : kDefaultPixelLimit);
}

std::int64_t GetPixelLimit() {
    return g_pixelLimit.load();
}

LoadResult DecodeImageBytes(const Bytes& bytes) {
    // No image, however hostile, may end the process.
    try {
        return IsGif(bytes) ? DecodeGif(bytes) : DecodeWithOpenCv(bytes);
    } catch (const std::bad_alloc&) {
        return Failure(LoadStatus::kUndecodable, "not enough memory to decode image");
    } catch (const std::exception&) {
        return Undecodable();
    }
}

LoadResult LoadImageFile(const std::string& path) {
    Bytes bytes;
    std::string reason;
    if (!ReadFileBytes(path, bytes, reason)) return Failure(LoadStatus::kUnreadable, reason);
    return DecodeImageBytes(bytes);
}

cv::Mat LoadColorImage(const std::string& path) {
    return LoadImageFile(path).image;
}

cv::Mat DecodeGifFirstFrame(const std::string& path) {
    Bytes bytes;
    std::string reason;
    if (!ReadFileBytes(path, bytes, reason) || !IsGif(bytes)) return {};
    return DecodeImageBytes(bytes).image;
}

}  // namespace zv
