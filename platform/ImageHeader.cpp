/*
 * Tells an image's format and pixel size from its header, without decoding. A table pairs each
 * signature check with a size reader, and the lookup stops at the first signature that fits. The
 * readers here check that the bytes they need are present and give no extent for sides that are
 * not positive. File names are judged separately, by an extension list that also supplies the
 * dialog filter.
 */
#include "ImageHeader.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "ByteView.h"
#include "ExrHeader.h"
#include "HdrHeader.h"
#include "Jpeg2000Header.h"
#include "NetpbmHeader.h"
#include "TiffHeader.h"
#include "WebpHeader.h"

namespace zv {
namespace {

bool IsPng(const CByteView& bytes) {
    return bytes.StartsWith("\x89PNG\r\n\x1A\n", 8);
}

// The first chunk is the image header: width and height, 32 bits each.
std::optional<ImageExtent> ReadPngExtent(const CByteView& bytes) {
    // The 8-byte signature and the chunk's 4-byte length come before its type at 12; the two sides
    // fill bytes 16 to 23.
    if (!bytes.StartsWith("IHDR", 4, 12) || !bytes.Has(16, 8)) return std::nullopt;
    return PositiveExtent(bytes.Be32(16), bytes.Be32(20));
}

bool IsBmp(const CByteView& bytes) {
    return bytes.StartsWith("BM", 2);
}

std::optional<ImageExtent> ReadBmpExtent(const CByteView& bytes) {
    // Reaches byte 25, the last of the 32-bit height; the 16-bit form ends sooner.
    if (!bytes.Has(14, 12)) return std::nullopt;
    if (bytes.Le32(14) == 12)  // the old OS/2 header: 16-bit sizes
        return PositiveExtent(bytes.Le16(18), bytes.Le16(20));
    // A negative height marks rows stored top-down.
    const std::int64_t width = static_cast<std::int32_t>(bytes.Le32(18));
    // Widened to 64 bits first, so that negating -2147483648 cannot overflow.
    const std::int64_t height = static_cast<std::int32_t>(bytes.Le32(22));
    return PositiveExtent(width, height < 0 ? -height : height);
}

bool IsSunRaster(const CByteView& bytes) {
    return bytes.StartsWith("\x59\xA6\x6A\x95", 4);
}

std::optional<ImageExtent> ReadSunRasterExtent(const CByteView& bytes) {
    if (!bytes.Has(4, 8)) return std::nullopt;
    return PositiveExtent(static_cast<std::int32_t>(bytes.Be32(4)),
                          static_cast<std::int32_t>(bytes.Be32(8)));
}

// One row per format; read is called only on a buffer that recognises has accepted.
struct HeaderReader {
    bool (*recognises)(const CByteView&);
    std::optional<ImageExtent> (*read)(const CByteView&);
    const char* extension;
};

// In the order in which OpenCV tries its decoders' signatures.
constexpr HeaderReader kReaders[] = {
    {IsBmp, ReadBmpExtent, "bmp"},       {IsHdr, ReadHdrExtent, "hdr"},
    {IsWebp, ReadWebpExtent, "webp"},    {IsSunRaster, ReadSunRasterExtent, "ras"},
    {IsNetpbm, ReadNetpbmExtent, "pnm"}, {IsTiff, ReadTiffExtent, "tif"},
    {IsPng, ReadPngExtent, "png"},       {IsJpeg2000, ReadJpeg2000Extent, "jp2"},
    {IsExr, ReadExrExtent, "exr"},
};

// Every extension a file of a format the loader reads may carry, the ones above first.
constexpr std::string_view kFileExtensions[] = {
    "jpg", "gif",  "bmp", "hdr", "webp", "ras", "pnm", "tif", "png", "jp2", "exr", "jpeg",
    "jpe", "jfif", "dib", "pic", "sr",   "pbm", "pgm", "ppm", "pxm", "tiff", "j2k", "jpf",
};

// The sizes are compared first because std::equal reads as many characters of b as a has.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool IsImageFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A name such as ".png" is all stem and has no extension; "scan." leaves an empty one, which
    // matches nothing in the list.
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = name.substr(dot + 1);
    return std::any_of(std::begin(kFileExtensions), std::end(kFileExtensions),
                       [&](std::string_view known) { return SameIgnoringCase(known, extension); });
}

std::string ImageFileFilter() {
    std::string filter;
    for (const std::string_view extension : kFileExtensions)
        filter += (filter.empty() ? "*." : " *.") + std::string(extension);
    return filter;
}

ImageHeaderInfo ReadImageHeader(const std::vector<unsigned char>& bytes) {
    const CByteView view(bytes);
    ImageHeaderInfo info;
    for (const HeaderReader& reader : kReaders) {
        if (!reader.recognises(view)) continue;
        // Set before the size is read, so a damaged header still reports its format, with an empty
        // extent.
        info.bKnownFormat = true;
        info.extent = reader.read(view);
        info.extension = reader.extension;
        break;
    }
    return info;
}

const char* ImageFileExtension(const std::vector<unsigned char>& bytes) {
    const CByteView view(bytes);
    if (view.StartsWith("\xFF\xD8\xFF", 3)) return "jpg";
    if (view.StartsWith("GIF87a", 6) || view.StartsWith("GIF89a", 6)) return "gif";
    // JPEG and GIF have no row in the table, hence the checks above; an unknown signature gives
    // the default "".
    return ReadImageHeader(bytes).extension;
}

}  // namespace zv
