#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zv {

// The pixel size that an image file's header states.
struct ImageExtent {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The extent when both sides are positive; a decoder refuses anything else.
inline std::optional<ImageExtent> PositiveExtent(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    return ImageExtent{width, height};
}

// What the header of a buffer tells before any decoding, for the formats that OpenCV decodes
// (not GIF or JPEG, which the loader decodes itself).
struct ImageHeaderInfo {
    // The buffer starts with the signature of one of those formats.
    bool bKnownFormat = false;
    // The size its decoder would allocate; empty when the header is too damaged to tell.
    std::optional<ImageExtent> extent;
    // The extension files of that format have ("png"); empty when not known.
    const char* extension = "";
};

ImageHeaderInfo ReadImageHeader(const std::vector<unsigned char>& bytes);

// The extension for a buffer of any format the loader decodes, JPEG and GIF included, by its
// signature alone ("jpg", "gif", "png", ...); empty when it has none of theirs.
const char* ImageFileExtension(const std::vector<unsigned char>& bytes);

// Whether a file name ends in an extension of a format the loader reads, whatever its case
// ("scan.JPEG", "a.webp"): the files a folder of images is taken to hold.
bool IsImageFileName(std::string_view name);
// Those extensions, lower case, as a file dialog's filter: "*.jpg *.gif ...".
std::string ImageFileFilter();

}  // namespace zv
