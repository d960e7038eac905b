#include "ImageLoader.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <string_view>

#include "ImageHeader.h"
#include "JpegDecoder.h"
#include "OpenCvCodecs.h"
#include "StringFormat.h"

namespace zv {
namespace {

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

std::int64_t PixelLimit(const LoaderOptions& options) {
    if (options.nMaxPixels <= 0) return kDefaultPixelLimit;
    return std::min(options.nMaxPixels, kMaxPixelLimit);
}

LoadResult TooLarge(std::int64_t width, std::int64_t height, std::int64_t limit) {
    return Failure(LoadStatus::kTooLarge,
                   StrPrintf("image of %lld x %lld pixels is above the limit of %lld pixels",
                             static_cast<long long>(width), static_cast<long long>(height),
                             static_cast<long long>(limit)));
}

bool AboveLimit(std::int64_t width, std::int64_t height, std::int64_t limit) {
    // Divided, not multiplied: a header may claim 2^32 x 2^32.
    return width > 0 && height > 0 && width > limit / height;
}

// What decoding takes per pixel, the picture handed back included: the decoders' own buffers
// (RGBA rows, 16-bit samples, floats of HDR, PFM and EXR, 32-bit samples of JPEG 2000, a
// progressive JPEG's coefficients) come on top of the three bytes of the result.
std::int64_t DecodeBytesPerPixel(std::string_view format, const Bytes& bytes,
                                 bool bProgressive = false) {
    if (format == "jpg") return bProgressive ? 9 : 4;
    if (format == "png") return bytes.size() > 24 && bytes[24] == 16 ? 10 : 4;
    if (format == "bmp" || format == "ras" || format == "gif") return 4;
    if (format == "pnm") return bytes.size() > 1 && (bytes[1] == 'F' || bytes[1] == 'f') ? 16 : 8;
    if (format == "hdr" || format == "exr" || format == "jp2") return 16;
    return 8;  // WebP, TIFF and what else OpenCV reads
}

// Null when the decode fits `maxBytes` (0: no bound); else why it is refused.
std::optional<LoadResult> OverDecodeBytes(std::int64_t width, std::int64_t height,
                                          std::int64_t perPixel, std::int64_t maxBytes) {
    if (maxBytes <= 0 || width <= 0 || height <= 0) return std::nullopt;
    if (width <= maxBytes / perPixel / height) return std::nullopt;
    return Failure(LoadStatus::kTooLarge,
                   StrPrintf("decoding %lld x %lld pixels would take more than %lld MB",
                             static_cast<long long>(width), static_cast<long long>(height),
                             static_cast<long long>(maxBytes >> 20)));
}

// --- header checks ---------------------------------------------------------------------------

std::uint32_t BigEndian16(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 8) | b[at + 1];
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
    bool bProgressive = false;  // libjpeg then holds every coefficient of the image at once
    int nScans = 0;
};

// More scans than any encoder writes (a progressive file has about ten): past them, each may
// pass over the whole image again, and 20,000 scans of a few MB take minutes.
constexpr int kMaxJpegScans = 100;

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
        if (marker == 0xDA) ++layout.nScans;
        if (i + 3 >= b.size()) break;
        const std::size_t length = BigEndian16(b, i + 2);
        if (length < 2) break;
        if (IsStartOfFrame(marker) && layout.width == 0 && i + 8 < b.size()) {
            layout.height = BigEndian16(b, i + 5);
            layout.width = BigEndian16(b, i + 7);
            layout.bProgressive = (marker & 0x3) == 0x2;
        }
        i += 2 + length;
    }
    return layout;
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
LoadResult DecodeGifFrame(GifFileType* gif, const GraphicsControlBlock& gcb, std::int64_t limit) {
    const GifImageDesc& d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0 || gif->SWidth <= 0 || gif->SHeight <= 0)
        return Undecodable();
    if (AboveLimit(d.Width, d.Height, limit)) return TooLarge(d.Width, d.Height, limit);
    const int width = std::min(gif->SWidth, d.Left + d.Width);
    const int height = std::min(gif->SHeight, d.Top + d.Height);
    if (AboveLimit(width, height, limit))
        return TooLarge(width, height, limit);  // a frame far into the screen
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

LoadResult DecodeGif(const Bytes& bytes, std::int64_t limit) {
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
            return DecodeGifFrame(gif.get(), gcb, limit);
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

// Every JPEG goes through libjpeg's memory source, which gives the pixels of OpenCV's file
// reader (cv::imdecode's own source differs on data that ends early).
LoadResult DecodeJpeg(const Bytes& bytes, std::int64_t limit, std::int64_t maxBytes) {
    const JpegLayout jpeg = WalkJpeg(bytes);
    if (AboveLimit(jpeg.width, jpeg.height, limit)) return TooLarge(jpeg.width, jpeg.height, limit);
    if (auto refused =
            OverDecodeBytes(jpeg.width, jpeg.height,
                            DecodeBytesPerPixel("jpg", bytes, jpeg.bProgressive), maxBytes))
        return *refused;
    LoadResult result;
    // The decoder checks the limit against the size libjpeg reads, should the walk above have
    // found none.
    const bool bTooManyScans = jpeg.nScans > kMaxJpegScans;
    result.image = DecodeJpegBgr(bytes, limit, bTooManyScans ? kMaxJpegScans : 0);
    if (result.image.empty()) return Undecodable();
    result.status = LoadStatus::kLoaded;
    if (bTooManyScans) {
        result.status = LoadStatus::kDamaged;
        result.reason =
            StrPrintf("only the first %d of its %d scans are decoded", kMaxJpegScans, jpeg.nScans);
        return result;
    }
    if (!jpeg.bEndOfImage) {
        result.status = LoadStatus::kDamaged;
        result.reason = "the JPEG data ends early (no end-of-image marker)";
    }
    return result;
}

// Everything else OpenCV decodes only once its header has told a size within the limit.
LoadResult DecodeWithOpenCv(const Bytes& bytes, std::int64_t limit, std::int64_t maxBytes) {
    if (HasDicomSignature(bytes)) return Undecodable();
    const ImageHeaderInfo header = ReadImageHeader(bytes);
    if (!header.bKnownFormat || !header.extent) return Undecodable();
    const ImageExtent size = *header.extent;
    if (AboveLimit(size.width, size.height, limit)) return TooLarge(size.width, size.height, limit);
    if (auto refused = OverDecodeBytes(size.width, size.height,
                                       DecodeBytesPerPixel(header.extension, bytes), maxBytes))
        return *refused;
    LoadResult result;
    result.image = OpenCvDecode(bytes, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    if (result.image.empty()) {
        const std::string missing = OpenCvCodecsError();
        return missing.empty() ? Undecodable() : Failure(LoadStatus::kUndecodable, missing);
    }
    // Should a decoder ever make more of a file than its header said.
    if (AboveLimit(result.image.cols, result.image.rows, limit))
        return TooLarge(result.image.cols, result.image.rows, limit);
    result.status = LoadStatus::kLoaded;
    return result;
}

LoadResult Decode(const Bytes& bytes, std::int64_t limit, std::int64_t maxBytes) {
    if (IsGif(bytes))
        return DecodeGif(bytes, maxBytes > 0
                                    ? std::min(limit, maxBytes / DecodeBytesPerPixel("gif", bytes))
                                    : limit);
    if (IsJpeg(bytes)) return DecodeJpeg(bytes, limit, maxBytes);
    return DecodeWithOpenCv(bytes, limit, maxBytes);
}

}  // namespace

std::int64_t HeaderPixelCount(const Bytes& bytes) {
    std::int64_t width = 0, height = 0;
    if (IsJpeg(bytes)) {
        const JpegLayout jpeg = WalkJpeg(bytes);
        width = jpeg.width, height = jpeg.height;
    } else if (IsGif(bytes) && bytes.size() >= 10) {
        width = bytes[6] | (bytes[7] << 8), height = bytes[8] | (bytes[9] << 8);
    } else if (const ImageHeaderInfo header = ReadImageHeader(bytes); header.extent) {
        width = header.extent->width, height = header.extent->height;
    }
    if (width <= 0 || height <= 0) return 0;
    return width > kMaxPixelLimit / height ? kMaxPixelLimit : width * height;
}

bool ReadFileBytes(const std::string& path, const LoaderOptions& options, Bytes& bytes,
                   std::string& reason) {
    const std::int64_t limit = PixelLimit(options);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {  // replaced since the look above
        ::close(fd);
        reason = "not a regular file";
        return false;
    }
    // No image within the pixel limit needs more than this many bytes, even uncompressed.
    const std::int64_t maxBytes = limit * 8 + (16 << 20);
    if (ok && info.st_size > maxBytes) errno = EFBIG, ok = false;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;  // a file that shrank
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    if (!ok) reason = std::strerror(errno);
    ::close(fd);
    return ok;
}

LoadResult DecodeImageBytes(const Bytes& bytes, const LoaderOptions& options) {
    // No image, however hostile, may end the process.
    try {
        return Decode(bytes, PixelLimit(options), options.nMaxDecodeBytes);
    } catch (const std::bad_alloc&) {
        return Failure(LoadStatus::kUndecodable, "not enough memory to decode image");
    } catch (const std::exception&) {
        return Undecodable();
    }
}

LoadResult LoadImageFile(const std::string& path, const LoaderOptions& options) {
    Bytes bytes;
    std::string reason;
    if (!ReadFileBytes(path, options, bytes, reason))
        return Failure(LoadStatus::kUnreadable, reason);
    return DecodeImageBytes(bytes, options);
}

cv::Mat LoadColorImage(const std::string& path, const LoaderOptions& options) {
    return LoadImageFile(path, options).image;
}

cv::Mat DecodeGifFirstFrame(const std::string& path, const LoaderOptions& options) {
    Bytes bytes;
    std::string reason;
    if (!ReadFileBytes(path, options, bytes, reason) || !IsGif(bytes)) return {};
    return DecodeImageBytes(bytes, options).image;
}

}  // namespace zv
