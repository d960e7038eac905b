#pragma once
#include <string>
#include <vector>

#include "platform/ImageLoader.h"

namespace zv {

// An image part of a message: its decoded bytes and the picture the loader made of them.
struct MailImage {
    std::string part;  // where it sits: "1", "2.1", ... (a forwarded message's parts below it)
    std::vector<unsigned char> bytes;
    LoadResult loaded;            // kLoaded or kDamaged
    std::string extension;        // of its format, from its bytes ("jpg")
};

// A part that gave no image, and why.
struct SkippedPart {
    std::string part;
    std::string reason;
    // Its bytes are an image that cannot be used (damaged, too large, past the bounds), or the
    // part was not read at all: an image may have been lost.
    bool bImageLike = false;
    // It is declared an image (image/...), but its bytes are none the loader reads (a format it
    // does not know, an empty or undecodable encoding).
    bool bDeclaredImage = false;
};

}  // namespace zv
